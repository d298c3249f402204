#include "devhost/app/WindowMode.h"

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "devhost/app/CommandLine.h"
#include "devhost/app/ControlWindow.h"
#include "devhost/app/LibraryReloader.h"
#include "devhost/app/RunSetup.h"
#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/HostSource.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// Shows both windows until either is closed or a stop is requested. When
// `playFirst`, the player window plays the first source itself (media);
// otherwise its messages were played already (a scenario).
int showWindows(HostSession& session, const QStringList& sources, bool playFirst,
                const QString& watchedLibrary) {
    // The host ends its event loop itself: when the player window closes,
    // on a stop signal, or when the plug-in failed.
    QApplication::setQuitOnLastWindowClosed(false);
    ControlWindow controls(session);
    controls.setPlaylist(sources.isEmpty() ? QStringList{QString()} : sources);
    if (playFirst) {
        // Once the event loop runs, so that a plug-in throwing from what
        // the publication sets off ends it with its status.
        QTimer::singleShot(0, &controls, [&controls] { controls.playCurrent(); });
    } else {
        controls.showStatus("Playing " + hostSourceName(controls.playlist().current()));
    }
    std::optional<LibraryReloader> reloader;
    if (!watchedLibrary.isEmpty()) {
        reloader.emplace(session, controls, watchedLibrary);
    }
    QWidget* window = session.window();
    window->show();
    window->raise();
    controls.show();
    controls.move(window->frameGeometry().topRight() + QPoint(24, 0));
    const int status = QApplication::exec();
    // The exit status is the host's own, never one a plug-in chose.
    if (!eventLoopEndedByHost()) {
        notePluginFault("the plug-in ended the host's event loop (with status " +
                        std::to_string(status) + ")");
        return kPluginFailed;
    }
    return status;
}

}  // namespace

int runWindowMode(const CommandLine& commandLine) {
    RunSetup setup(commandLine);
    std::optional<Scenario> scenario;
    if (const std::optional<int> ended = setup.beginWithSource(scenario)) {
        return *ended;
    }
    const std::unique_ptr<HostSession> made = setup.makeSession(*scenario);
    HostSession& session = *made;
    if (commandLine.watch && !session.loadLibraryFromCopies()) {
        return reportError(kBadInput, QString::fromStdString(session.errorString()));
    }
    if (!session.start()) {
        return setup.withTrace(endSession(session, kDone, session.errorString()));
    }
    // Media plays in the player window, and says so when it starts.
    const bool windowPlays = scenario->fromMedia;
    if (!windowPlays && !session.playMessages(scenario->messages)) {
        return setup.withTrace(endSession(session, kDone, session.errorString()));
    }
    return setup.withTrace(
        endSession(session, showWindows(session, commandLine.sources, windowPlays,
                                        commandLine.watch ? commandLine.library : QString())));
}

}  // namespace devhost
