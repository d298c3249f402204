#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include "devhost/context/DevPluginContext.h"
#include "devhost/loader/PluginGuard.h"
#include "devhost/loader/PluginLibrary.h"
#include "devhost/player/PlayerModel.h"
#include "devhost/player/Scenario.h"

namespace Quarn {
class Plugin;
}

namespace devhost {

// One run of the player's part for a plug-in library, as the player does it:
// a context that knows the player plug-in and the library, the player
// started first, then the library's plug-in made through the context and
// asked for its menu interface's window.
class HostSession {
public:
    explicit HostSession(std::string libraryPath);
    // Ends the session if stop() was not called.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // False with errorString() set when the library cannot be loaded, makes
    // no plug-in, or offers no window.
    bool start();

    // From now on the library is loaded from a private copy, at start and at
    // each reload, made in a folder of the session's own that goes with it:
    // a build rewriting the file in place would otherwise change the code
    // under the running plug-in. False with errorString() set when the
    // folder cannot be made.
    bool loadLibraryFromCopies();

    // Replaces the plug-in with one made from the library file as it is
    // now, as after a rebuild. The new library is loaded and its plug-in made
    // and asked for its window while the old one still stands, so that a
    // build that fails leaves the old plug-in untouched; only then is the old
    // object let go and its library unloaded, and the player's state told to
    // the new one ("Playback.Playing.New" while something plays). False with
    // reloadError() saying why when the new build was refused and the old
    // plug-in stays; true with reloadError() set when the new one is in
    // place but the old object would not go (its library then stays loaded).
    bool reload();
    const std::string& reloadError() const { return reloadProblem; }
    // The library file as the session's library was copied from it.
    const FileIdentity& loadedLibraryFile() const { return library->copiedFile(); }

    // Whether the last playback message published said something plays.
    bool isPlaying() const { return playing; }
    // Whether the hub is delivering a message: the plug-in is being called
    // and must not be replaced under its own feet.
    bool isDelivering() const { return deliveries > 0; }

    // Closes the window, lets the event loop give back what the close
    // queued, then gives back the host's references on the plug-in and the
    // player. False with errorString() set when either outlived them.
    bool stop();

    // Gives back the host's own reference on its player now, so that the
    // plug-in's references alone keep it: a call through a pointer kept
    // past the last of them lands on a tombstone (validation's --strict).
    void releasePlayerEarly();
    // Whether the host is giving back its own references right now.
    bool releasingOwnReferences() const { return releasingOwn; }

    // Publishes `topic` on the message hub; answers how many subscribers
    // were invoked, or -1 with errorString() set when one of them threw (the
    // running event loop then ends with status 1).
    int publish(const QString& topic);

    // Takes each step in turn: a message's change is applied to the
    // player's answers and the message published; an action closes the
    // window or gives back the creator's reference. The event loop then
    // delivers what the plug-in queued. False with errorString() set when
    // the plug-in threw, false with no error when the host was asked to stop.
    bool playMessages(const std::vector<ScenarioMessage>& messages);
    bool playStep(const ScenarioMessage& step);

    // Whether the host still holds the creator's reference on the plug-in
    // object (a scenario may give it back before the end).
    bool holdsCreatorReference() const { return pluginObject != nullptr; }
    // The player's count once stop() had let the plug-in object go, before
    // the host gave back its own reference (-1: not known).
    int playerCountAfterPlugin() const { return playerCountAtPluginEnd; }
    // The plug-in object's identity, once made: it may be gone.
    const void* pluginIdentity() const { return madePlugin; }

    // What the player answers from now on.
    PlayerModel& playerModel() { return *model; }
    // The streams the player has listed to the plug-in in its getStreams
    // answers since its streams last changed.
    const std::set<std::uint64_t>& streamsListedToPlugin() const { return *listedStreams; }
    void forgetListedStreams() { listedStreams->clear(); }

    // Null once the plug-in object, and with it its window, is gone.
    QWidget* window() const { return pluginWindow.data(); }
    Quarn::Plugin* plugin() const { return pluginObject; }
    Quarn::Plugin* player() const { return playerObject; }
    DevPluginContext& context() { return pluginContext; }
    const std::string& errorString() const { return error; }

private:
    // Tells the context's listeners of a publication and of each delivery
    // it will make, in order.
    void reportPublication(const QString& topic);
    void reportReload(const std::string& what);
    // A new folder for the library's copies, in the temporary folder; false
    // with `why` set when it cannot be made.
    bool makeCopyFolder(std::string& why);

    // Makes a plug-in object through the library's record and asks it for
    // its window. `made` is the object, if one was made, whatever the
    // outcome; false with `why` set when none was or it offers no window.
    bool makePlugin(Quarn::Plugin*& made, QPointer<QWidget>& window, std::string& why);
    // Closes the plug-in's window, lets the event loop give back what the
    // close queued and gives back the creator's reference; the object must
    // be gone then. False with `why` set when it threw or outlived its
    // references: `owner`, its library, then stays loaded for the code it
    // may still run.
    bool letPluginGo(PluginLibrary& owner, std::string& why);

    DevPluginContext pluginContext;
    // Before the library: removed once the library and its copy are gone.
    std::unique_ptr<QTemporaryDir> copyFolder;
    std::unique_ptr<PluginLibrary> library;
    Quarn::PluginInfo* libraryRecord = nullptr;
    std::shared_ptr<PlayerModel> model;
    std::shared_ptr<std::set<std::uint64_t>> listedStreams =
        std::make_shared<std::set<std::uint64_t>>();
    Quarn::Plugin* playerObject = nullptr;
    Quarn::Plugin* pluginObject = nullptr;
    // Until stop() let it go; its identity stays.
    const void* pluginAddress = nullptr;
    // The last object made, gone or not: read only while the context has it
    // on its live list.
    Quarn::Plugin* madePlugin = nullptr;
    int playerCountAtPluginEnd = -1;
    QPointer<QWidget> pluginWindow;
    std::string error;
    std::string reloadProblem;
    PluginFaultListener previousFaultListener;
    bool playing = false;
    bool releasingOwn = false;
    int deliveries = 0;
};

}  // namespace devhost
