#pragma once

#include <functional>
#include <string>
#include <vector>

namespace devhost {

// One call between the plug-in and the host, as the host sees it: what was
// called, with its arguments and answer written out, and the reference
// count of the plug-in object it concerns right after it (-1 where there is
// none to tell).
struct HostEvent {
    enum Kind {
        ContextCall,  // the context was asked: createPlugin, the notifications
        PluginCall,   // a plug-in object was called: the entry point,
                      // queryInterface, retain, release, getPluginInfo, getWidget
        PlayerCall,   // an operation of the host's player, with its answer
        Publication,  // the host publishes a topic
        Delivery,     // the hub invokes a subscriber of a topic
        Reload,       // the host replaces the plug-in with a new build of its
                      // library: "reload 'path'", then "reloaded" or
                      // "reload refused: why"
        Step,         // the validator begins a part of a case: "construction",
                      // "step 3 \"Playback.Stopped\"", "end"
        Fault,        // the plug-in failed where the host called it: what it
                      // threw, from where
        Played,       // the player window's account of an item as it ends:
                      // how it ended, the pictures shown and dropped, the
                      // sound played; or why it was refused
    };
    Kind kind;
    // The plug-in object the call concerns, or null: an identity only, it
    // may be gone by the time a listener looks.
    const void* object;
    std::string call;
    int count = -1;
    // A call into a plug-in object after its last release (one the host
    // keeps as a tombstone, so that such a call is reported, not a crash).
    bool afterLastRelease = false;
    // For a player call the plug-in makes while a message is delivered to
    // it: the plug-in object's own count at that moment (-1 otherwise), so
    // that what a run holds shows beside what it calls.
    int callerCount = -1;
};

// Where the host's parts report the calls they see. Listeners (the trace,
// the contract monitors) are told of each, in order. With none listening a
// report costs one test, so callers check active() before writing a call
// out.
class HostEvents {
public:
    using Listener = std::function<void(const HostEvent&)>;

    void listen(Listener listener) { listeners.push_back(std::move(listener)); }

    // How the reports of player calls learn the count of the plug-in object
    // being delivered a message: -1 when none is.
    void readCallerCountWith(std::function<int()> reader) { callerCountReader = std::move(reader); }
    int callerCount() const { return callerCountReader ? callerCountReader() : -1; }
    bool active() const { return !listeners.empty(); }
    void report(const HostEvent& event) const {
        for (const Listener& listener : listeners) {
            listener(event);
        }
    }

private:
    std::vector<Listener> listeners;
    std::function<int()> callerCountReader;
};

}  // namespace devhost
