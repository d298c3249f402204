#include "devhost/session/HostSession.h"

#include <utility>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "devhost/loader/PluginGuard.h"
#include "devhost/player/PlayerPlugin.h"
#include "devhost/session/WindowSizeGuard.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileName.h"
#include "devhost/support/StopSignals.h"
#include "host/InterfaceNames.h"
#include "host/MenuInterface.h"
#include "host/PubSubHub.h"
#include "plugin/Plugin.h"

namespace devhost {

namespace {

// Tells the listeners of a call the host made into a plug-in object.
void reportCall(HostEvents& events, const void* object, const std::string& call, int count) {
    if (events.active()) {
        events.report({HostEvent::PluginCall, object, call, count});
    }
}

// The window of the plug-in's menu interface, or null with `fault` set when
// the plug-in threw on the way.
QWidget* menuWindowOf(Quarn::Plugin& plugin, HostEvents& events, std::string& fault) {
    void* menu = nullptr;
    std::int32_t status = 0;
    const bool answered = guardPluginCall("queryInterface", fault, [&] {
        status = plugin.queryInterface(Quarn::String(Vantrel::InterfaceNames::Menu), &menu);
    });
    reportCall(events, &plugin,
               std::string("queryInterface(") + Vantrel::InterfaceNames::Menu +
                   ") = " + std::to_string(status),
               plugin.getRefCount());
    if (!answered || status != 0 || menu == nullptr) {
        return nullptr;
    }
    QWidget* window = nullptr;
    guardPluginCall("getWidget", fault,
                    [&] { window = static_cast<Vantrel::MenuInterface*>(menu)->getWidget(); });
    reportCall(events, &plugin,
               std::string("getWidget = ") +
                   (window != nullptr ? "the window \"" + window->windowTitle().toStdString() + "\""
                                      : "null"),
               plugin.getRefCount());
    return window;
}

// Gives back one reference on `object`; false with `fault` set when the
// plug-in threw. The host's player reports its own calls; the plug-in's
// are reported here.
bool release(Quarn::Plugin* object, HostEvents* events, std::string& fault) {
    std::int32_t count = 0;
    const bool released = guardPluginCall("release", fault, [&] { count = object->release(); });
    if (events != nullptr) {
        reportCall(*events, object, "release = " + std::to_string(count), count);
    }
    return released;
}

}  // namespace

HostSession::HostSession(std::string libraryPath)
    : library(std::make_unique<PluginLibrary>(std::move(libraryPath))),
      model(std::make_shared<PlayerModel>()) {
    // A fault is reported where it was caught, so that the trace shows it in
    // its place among the calls.
    previousFaultListener = listenForPluginFaults([this](const std::string& fault) {
        HostEvents& events = pluginContext.events();
        if (events.active()) {
            events.report({HostEvent::Fault, madePlugin, fault});
        }
    });
    pluginContext.events().readCallerCountWith([this]() -> int {
        if (deliveries == 0 || madePlugin == nullptr || !pluginContext.isLive(madePlugin)) {
            return -1;
        }
        try {
            return madePlugin->getRefCount();
        } catch (...) {
            return -1;
        }
    });
}

HostSession::~HostSession() {
    stop();
    listenForPluginFaults(std::move(previousFaultListener));
    if (copyFolder != nullptr) {
        const std::string folder = encodeFileName(copyFolder->path()).toStdString();
        library.reset();
        copyFolder.reset();
        forgetOnForcedStop(folder);
    }
}

bool HostSession::start() {
    if (!library->load()) {
        error = library->errorString();
        return false;
    }

    using namespace Vantrel::InterfaceNames;
    Quarn::PluginInfo* playerRecord = pluginContext.registerPlugin(
        {PlaybackServices, AdvancedPlayback, BasicPlayback},
        [model = std::shared_ptr<const PlayerModel>(model), listed = listedStreams](
            Quarn::PluginContext* context) { return new PlayerPlugin(context, model, listed); });
    // Made by whichever library the session holds when it is asked: a
    // reload puts the new build there for its making.
    libraryRecord = pluginContext.registerPlugin({Menu}, [this](Quarn::PluginContext* context) {
        Quarn::Plugin* made = library->createPlugin(context);
        reportCall(pluginContext.events(), made,
                   made != nullptr ? "_getPlugin = a plug-in object" : "_getPlugin = null",
                   made != nullptr ? made->getRefCount() : -1);
        return made;
    });

    // The player runs before any other plug-in is loaded.
    if (pluginContext.createPlugin(playerRecord, &playerObject) != 0) {
        error = "the player plug-in could not be started";
        return false;
    }
    Quarn::Plugin* made = nullptr;
    const bool started = makePlugin(made, pluginWindow, error);
    pluginObject = made;
    pluginAddress = made;
    madePlugin = made;
    return started;
}

bool HostSession::makePlugin(Quarn::Plugin*& made, QPointer<QWidget>& window, std::string& why) {
    made = nullptr;
    window = nullptr;
    Quarn::Plugin* object = nullptr;
    const bool created = pluginContext.createPlugin(libraryRecord, &object) == 0;
    if (created) {
        made = object;
    }
    // Refused for its depth, the entry point may cope and make an object
    // all the same: it still asked the host for endless plug-ins.
    if (pluginContext.creationWentTooDeep()) {
        why = "_getPlugin of '" + library->path() +
              "' asks for plug-ins to be made inside their own making, more than " +
              std::to_string(DevPluginContext::kMaxCreationDepth) + " deep";
        return false;
    }
    if (!created) {
        why = library->errorString();
        return false;
    }
    std::string fault;
    window = menuWindowOf(*object, pluginContext.events(), fault);
    if (window == nullptr) {
        why = !fault.empty() ? fault
                             : "the plug-in offers no menu interface, so it has no window to show";
        return false;
    }
    new WindowSizeGuard(window);
    return true;
}

bool HostSession::makeCopyFolder(std::string& why) {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/devhost-library-XXXXXX");
    if (!folder->isValid()) {
        why = "cannot make a folder for the plug-in library's copies: " +
              folder->errorString().toStdString();
        return false;
    }
    if (copyFolder != nullptr) {
        forgetOnForcedStop(encodeFileName(copyFolder->path()).toStdString());
    }
    // The library loaded before keeps its copy, which went with the folder.
    copyFolder = std::move(folder);
    removeOnForcedStop(encodeFileName(copyFolder->path()).toStdString());
    return true;
}

bool HostSession::loadLibraryFromCopies() {
    if (copyFolder == nullptr && !makeCopyFolder(error)) {
        return false;
    }
    library = std::make_unique<PluginLibrary>(library->path(),
                                              encodeFileName(copyFolder->path()).toStdString());
    return true;
}

void HostSession::reportReload(const std::string& what) {
    HostEvents& events = pluginContext.events();
    if (events.active()) {
        events.report({HostEvent::Reload, nullptr, what});
    }
}

bool HostSession::reload() {
    reloadProblem.clear();
    if (libraryRecord == nullptr || playerObject == nullptr) {
        reloadProblem = "the session has not started, so there is no plug-in to replace";
        return false;
    }
    // A cleaner of the temporary folder may have taken the copies' folder
    // during a long run.
    if (copyFolder != nullptr && !QFileInfo(copyFolder->path()).isDir() &&
        !makeCopyFolder(reloadProblem)) {
        reportReload("reload refused: " + reloadProblem);
        return false;
    }
    auto other = std::make_unique<PluginLibrary>(
        library->path(),
        copyFolder != nullptr ? encodeFileName(copyFolder->path()).toStdString() : "");
    if (!other->load()) {
        reloadProblem = other->errorString();
        reportReload("reload refused: " + reloadProblem);
        return false;
    }
    reportReload("reload '" + library->path() + "'");
    // The new build's plug-in is made while the old one stands.
    std::swap(library, other);
    Quarn::Plugin* made = nullptr;
    QPointer<QWidget> madeWindow;
    if (!makePlugin(made, madeWindow, reloadProblem)) {
        if (made != nullptr) {
            std::string fault;
            if (!release(made, &pluginContext.events(), fault) || !pluginContext.wasDeleted(made)) {
                library->keepLoaded();
            }
        }
        // The old library is the session's again; the new one unloads.
        std::swap(library, other);
        reportReload("reload refused: " + reloadProblem);
        return false;
    }
    // Only now the old object goes, and with it the old library.
    std::string fault;
    if (!letPluginGo(*other, fault)) {
        reloadProblem = "the replaced plug-in did not go, so its library stays loaded: " + fault;
    }
    other.reset();
    pluginObject = made;
    pluginAddress = made;
    madePlugin = made;
    pluginWindow = madeWindow;
    reportReload("reloaded");
    // As the player tells a plug-in made while it plays.
    if (playing) {
        publish("Playback.Playing.New");
    }
    return true;
}

void HostSession::reportPublication(const QString& topic) {
    HostEvents& events = pluginContext.events();
    const std::vector<Vantrel::PubSubHub::Subscriber> subscribers =
        Vantrel::PubSubHub::subscribersOf(topic);
    events.report({HostEvent::Publication, nullptr,
                   "publish(" + topic.toStdString() + ") to " + std::to_string(subscribers.size()) +
                       " subscriber(s)"});
    for (const Vantrel::PubSubHub::Subscriber& subscriber : subscribers) {
        // The member as the toolkit's SLOT() writes it: a code digit first.
        const QByteArray member = subscriber.member.mid(1);
        events.report({HostEvent::Delivery, nullptr,
                       "deliver " + topic.toStdString() + " to " +
                           subscriber.receiver->metaObject()->className() +
                           "::" + member.toStdString()});
    }
}

int HostSession::publish(const QString& topic) {
    // Compared as the toolkit's strings, which differ in length here: the
    // usual publication costs a length test, not a conversion of each text.
    static const QString playingNew = QStringLiteral("Playback.Playing.New");
    static const QString stopped = QStringLiteral("Playback.Stopped");
    static const QString closed = QStringLiteral("Playback.Closed");
    if (topic == playingNew) {
        playing = true;
    } else if (topic == stopped || topic == closed) {
        playing = false;
    }
    if (pluginContext.events().active()) {
        reportPublication(topic);
    }
    int invoked = 0;
    std::string fault;
    struct Delivering {
        int& depth;
        explicit Delivering(int& depth) : depth(++depth) {}
        ~Delivering() { --depth; }
    };
    const Delivering delivering(deliveries);
    if (!guardPluginCall("a slot the hub invoked", fault,
                         [&] { invoked = Vantrel::PubSubHub::publish(topic); })) {
        if (error.empty()) {
            error = fault;
        }
        notePluginFault(fault);
        endEventLoop(kPluginFailed);
        return -1;
    }
    return invoked;
}

bool HostSession::playMessages(const std::vector<ScenarioMessage>& messages) {
    for (const ScenarioMessage& message : messages) {
        if (!playStep(message)) {
            return false;
        }
    }
    return !stopRequested();
}

bool HostSession::playStep(const ScenarioMessage& step) {
    if (stopRequested()) {
        return false;
    }
    switch (step.action) {
        case ScenarioMessage::Publish:
            if (step.change.streams) {
                forgetListedStreams();
            }
            step.change.applyTo(*model);
            if (publish(step.topic) < 0) {
                return false;
            }
            break;
        case ScenarioMessage::CloseWindow:
            if (pluginWindow != nullptr) {
                pluginWindow->close();
            }
            // Before the event loop runs what the close queued.
            if (!step.then.isEmpty() && publish(step.then) < 0) {
                return false;
            }
            break;
        case ScenarioMessage::ReleaseCreator:
            if (pluginObject != nullptr) {
                // No longer the host's once the release begins: whatever it
                // sets off sees the host holding nothing.
                Quarn::Plugin* const creators = std::exchange(pluginObject, nullptr);
                std::string fault;
                const bool released = release(creators, &pluginContext.events(), fault);
                if (!released) {
                    error = fault;
                    notePluginFault(fault);
                    return false;
                }
            }
            break;
    }
    // What the step queued (a close queues the window's give-back).
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    if (!firstPluginFault().empty()) {
        error = firstPluginFault();
        return false;
    }
    return true;
}

bool HostSession::letPluginGo(PluginLibrary& owner, std::string& why) {
    if (pluginAddress == nullptr) {
        return true;
    }
    if (pluginWindow != nullptr) {
        pluginWindow->close();
    }
    // Closing queued the release of the window's own reference.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const void* address = std::exchange(pluginAddress, nullptr);
    std::string fault;
    // The creator's reference, unless a scenario gave it back already.
    Quarn::Plugin* const creators = std::exchange(pluginObject, nullptr);
    const bool released = creators == nullptr || release(creators, &pluginContext.events(), fault);
    if (!released) {
        why = fault;
    } else if (!pluginContext.wasDeleted(address)) {
        why = "the plug-in object is still alive after every reference was given back";
    } else {
        return true;
    }
    owner.keepLoaded();
    return false;
}

void HostSession::releasePlayerEarly() {
    if (playerObject != nullptr) {
        const bool before = releasingOwn;
        releasingOwn = true;
        std::string fault;
        release(std::exchange(playerObject, nullptr), nullptr, fault);
        releasingOwn = before;
    }
}

bool HostSession::stop() {
    bool clean = letPluginGo(*library, error);
    if (playerObject != nullptr) {
        playerCountAtPluginEnd = playerObject->getRefCount();
        // No longer the host's once its release begins.
        Quarn::Plugin* const player = std::exchange(playerObject, nullptr);
        const void* address = player;
        std::string fault;
        // A player the plug-in already gave back one reference too many is
        // a tombstone now: the host's own release landing there is not the
        // plug-in's call.
        releasingOwn = true;
        const bool released = release(player, nullptr, fault);
        releasingOwn = false;
        if (!released) {
            error = fault;
            clean = false;
        } else if (!pluginContext.wasDeleted(address)) {
            error = "the player plug-in is still alive: a reference on it was not given back";
            clean = false;
        }
    }
    return clean;
}

}  // namespace devhost
