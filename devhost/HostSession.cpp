/*
 * Runs the host's side of a plug-in session. start() loads the library, registers the player and
 * the library's plug-in with the context, creates the player first and then the plug-in, and
 * fetches the plug-in's menu window. publish() and playMessages() drive the plug-in through the
 * message hub, and a throw there becomes the session's error and ends the event loop. stop()
 * closes the window, lets queued events run, gives back the references on the plug-in and then the
 * player, and asks the context whether each object was deleted; the destructor calls it too.
 */
#include "devhost/HostSession.h"

#include <utility>

#include <QApplication>
#include <QWidget>

#include "devhost/ExitStatus.h"
#include "devhost/PluginGuard.h"
#include "devhost/StopSignals.h"
#include "devhost/player/PlayerPlugin.h"
#include "host/InterfaceNames.h"
#include "host/MenuInterface.h"
#include "host/PubSubHub.h"
#include "plugin/Plugin.h"

namespace devhost {

namespace {

// The window of the plug-in's menu interface, or null with `fault` set when
// the plug-in threw on the way.
QWidget* menuWindowOf(Quarn::Plugin& plugin, std::string& fault) {
    void* menu = nullptr;
    std::int32_t status = 0;
    // A throw, a nonzero status and a null interface all mean no menu, but only a throw fills
    // `fault`, which is how start() tells them apart.
    if (!guardPluginCall("queryInterface", fault,
                         [&] {
                             status = plugin.queryInterface(
                                 Quarn::String(Vantrel::InterfaceNames::Menu), &menu);
                         }) ||
        status != 0 || menu == nullptr) {
        return nullptr;
    }
    QWidget* window = nullptr;
    // The result is not tested: after a throw `window` is still null and `fault` is set, which is
    // all the caller reads.
    guardPluginCall("getWidget", fault,
                    [&] { window = static_cast<Vantrel::MenuInterface*>(menu)->getWidget(); });
    return window;
}

// Gives back one reference on `object`; false with `fault` set when the
// plug-in threw.
bool release(Quarn::Plugin* object, std::string& fault) {
    return guardPluginCall("release", fault, [object] { object->release(); });
}

}  // namespace

// The model is shared: the player plug-in gets a const view of it in start(), and playerModel()
// lets the host change what the player answers.
HostSession::HostSession(std::string libraryPath)
    : library(std::move(libraryPath)), model(std::make_shared<PlayerModel>()) {}

HostSession::~HostSession() {
    // Each pointer is nulled once it is given back, so after an explicit stop() this call finds
    // both null and returns true.
    stop();
}

bool HostSession::start() {
    if (!library.load()) {
        error = library.errorString();
        return false;
    }

    using namespace Vantrel::InterfaceNames;
    // The player factory holds its own const shared_ptr to the model, so each PlayerPlugin it
    // makes receives the model from that copy rather than through the session.
    Quarn::PluginInfo* playerRecord = pluginContext.registerPlugin(
        {PlaybackServices, AdvancedPlayback, BasicPlayback},
        [model = std::shared_ptr<const PlayerModel>(model)](Quarn::PluginContext* context) {
            return new PlayerPlugin(context, model);
        });
    // The factory captures `this`, so the session must outlive the context's use of the record;
    // createPlugin() loads the library itself if it is not loaded yet.
    Quarn::PluginInfo* libraryRecord = pluginContext.registerPlugin(
        {Menu}, [this](Quarn::PluginContext* context) { return library.createPlugin(context); });

    // The player runs before any other plug-in is loaded.
    if (pluginContext.createPlugin(playerRecord, &playerObject) != 0) {
        error = "the player plug-in could not be started";
        return false;
    }
    if (pluginContext.createPlugin(libraryRecord, &pluginObject) != 0) {
        error = pluginContext.creationWentTooDeep()
                    ? "_getPlugin of '" + library.path() +
                          "' asks for plug-ins to be made inside their own making, more than " +
                          std::to_string(DevPluginContext::kMaxCreationDepth) + " deep"
                    : library.errorString();
        // This drops whatever the failed creation left behind, so stop() releases nothing for it.
        pluginObject = nullptr;
        return false;
    }
    std::string fault;
    pluginWindow = menuWindowOf(*pluginObject, fault);
    if (pluginWindow == nullptr) {
        error = !fault.empty()
                    ? fault
                    : "the plug-in offers no menu interface, so it has no window to show";
        return false;
    }
    return true;
}

// The first error is kept, so a later fault does not replace an earlier reason. The fault is also
// recorded for firstPluginFault(), and a running event loop is told to end with kPluginFailed.
int HostSession::publish(const QString& topic) {
    int invoked = 0;
    std::string fault;
    if (!guardPluginCall("a slot the hub invoked", fault,
                         [&] { invoked = Vantrel::PubSubHub::publish(topic); })) {
        if (error.empty()) {
            error = fault;
        }
        notePluginFault(fault);
        QCoreApplication::exit(kPluginFailed);
        return -1;
    }
    return invoked;
}

// For each message, the change is applied before publishing, so subscribers that ask the player
// see the new answers. Events are then processed, so what the plug-in queued runs before the next
// message. For example, if a stop is requested while the second of three messages is processed,
// the third is never applied and the result is false.
bool HostSession::playMessages(const std::vector<ScenarioMessage>& messages) {
    for (const ScenarioMessage& message : messages) {
        if (stopRequested()) {
            return false;
        }
        message.change.applyTo(*model);
        if (publish(message.topic) < 0) {
            return false;
        }
        QApplication::processEvents();
        // A throw in a queued handler does not come back through publish(); it appears only as
        // firstPluginFault().
        if (!firstPluginFault().empty()) {
            error = firstPluginFault();
            return false;
        }
    }
    return !stopRequested();
}

bool HostSession::stop() {
    bool clean = true;
    if (pluginObject != nullptr) {
        if (pluginWindow != nullptr) {
            pluginWindow->close();
            pluginWindow = nullptr;
        }
        // Closing queued the release of the window's own reference.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        // The address is taken before release because the object may be deleted by it; the context
        // checks this address afterwards.
        const void* address = pluginObject;
        std::string fault;
        const bool released = release(pluginObject, fault);
        pluginObject = nullptr;
        if (!released) {
            error = fault;
            // The library stays loaded because its object may still be alive.
            library.keepLoaded();
            clean = false;
        } else if (!pluginContext.wasDeleted(address)) {
            error = "the plug-in object is still alive after every reference was given back";
            library.keepLoaded();
            clean = false;
        }
    }
    // The player goes last. Its code lives in the host, so no library needs to be kept loaded when
    // it fails.
    if (playerObject != nullptr) {
        const void* address = playerObject;
        std::string fault;
        const bool released = release(playerObject, fault);
        playerObject = nullptr;
        if (!released) {
            error = fault;
            clean = false;
        } else if (!pluginContext.wasDeleted(address)) {
            error = "the player plug-in is still alive: a reference on it was not given back";
            clean = false;
        }
    }
    // If both checks failed, `error` holds the player's reason, because it is written last.
    return clean;
}

}  // namespace devhost
