#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "devhost/PluginLibrary.h"
#include "devhost/context/DevPluginContext.h"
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

    // Closes the window, lets the event loop give back what the close
    // queued, then gives back the host's references on the plug-in and the
    // player. False with errorString() set when either outlived them.
    bool stop();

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

    DevPluginContext pluginContext;
    PluginLibrary library;
    std::shared_ptr<PlayerModel> model;
    Quarn::Plugin* playerObject = nullptr;
    Quarn::Plugin* pluginObject = nullptr;
    // Until stop() let it go; its identity stays.
    const void* pluginAddress = nullptr;
    const void* madePlugin = nullptr;
    int playerCountAtPluginEnd = -1;
    QPointer<QWidget> pluginWindow;
    std::string error;
};

}  // namespace devhost
