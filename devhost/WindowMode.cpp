#include "devhost/WindowMode.h"

#include <QApplication>
#include <QWidget>

#include "devhost/ControlWindow.h"
#include "devhost/HostSession.h"
#include "devhost/StopSignals.h"

namespace devhost {

int runWindowMode(HostSession& session, const QString& sourceName) {
    quitEventLoopOnStop();
    ControlWindow controls(session);
    controls.showStatus("Playing " + sourceName);
    QWidget* window = session.window();
    window->show();
    window->raise();
    controls.show();
    controls.move(window->frameGeometry().topRight() + QPoint(24, 0));
    return QApplication::exec();
}

}  // namespace devhost
