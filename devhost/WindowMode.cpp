/*
 * Runs the interactive mode. It installs the stop notifier, builds the player window with its
 * playlist, and optionally watches the library. It then shows the plug-in's window with the player
 * window beside it and runs the event loop until it quits.
 */
#include "devhost/WindowMode.h"

#include <optional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "devhost/ControlWindow.h"
#include "devhost/HostSession.h"
#include "devhost/HostSource.h"
#include "devhost/LibraryReloader.h"
#include "devhost/StopSignals.h"

namespace devhost {

int runWindowMode(HostSession& session, const QStringList& sources, bool playFirst,
                  const QString& watchedLibrary) {
    quitEventLoopOnStop();
    ControlWindow controls(session);
    // An empty source list becomes a single empty entry, and an empty entry names the built-in
    // sample.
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
    // The player window is placed 24 pixels to the right of the plug-in window's frame.
    controls.move(window->frameGeometry().topRight() + QPoint(24, 0));
    return QApplication::exec();
}

}  // namespace devhost
