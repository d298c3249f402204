#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "devhost/loader/LibraryWatcher.h"

namespace devhost {

class ControlWindow;
class HostSession;

// Keeps the window mode's plug-in at the latest build of its library: each
// new build the watcher reports replaces the plug-in (HostSession::reload),
// and the player window's status line says what came of it. A build that
// is refused, or an old plug-in that would not go, is said on stderr too,
// one line, and the host runs on.
class LibraryReloader : public QObject {
    Q_OBJECT

public:
    // The session has started; it and the window outlive the reloader.
    LibraryReloader(HostSession& session, ControlWindow& controls, const QString& libraryPath,
                    int quietMs = LibraryWatcher::kQuietMs);

public slots:
    // Replaces the plug-in now, or, while it is being called (a message
    // being delivered, a dialog of its own open), once it has returned:
    // the object must not go under its own feet.
    void reload();

private slots:
    void reportRemoved();

private:
    void say(const QString& line);

    HostSession& session;
    ControlWindow& controls;
    QString path;
    QString name;
    LibraryWatcher watcher;
    QTimer retry;
    bool reloading = false;
};

}  // namespace devhost
