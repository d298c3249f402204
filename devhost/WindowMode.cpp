#include "devhost/WindowMode.h"

#include <optional>

#include <QApplication>
#include <QWidget>

#include "devhost/ControlWindow.h"
#include "devhost/HostSession.h"
#include "devhost/LibraryReloader.h"
#include "devhost/StopSignals.h"

namespace devhost {

int runWindowMode(HostSession& session, const QString& sourceName, const QString& watchedLibrary) {
    quitEventLoopOnStop();
    ControlWindow controls(session);
    controls.showStatus("Playing " + sourceName);
    std::optional<LibraryReloader> reloader;
    if (!watchedLibrary.isEmpty()) {
        reloader.emplace(session, controls, watchedLibrary);
    }
    QWidget* window = session.window();
    window->show();
    window->raise();
    controls.show();
    controls.move(window->frameGeometry().topRight() + QPoint(24, 0));
    return QApplication::exec();
}

}  // namespace devhost
