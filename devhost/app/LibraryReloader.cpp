#include "devhost/app/LibraryReloader.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

#include "devhost/app/ControlWindow.h"
#include "devhost/loader/ElfImage.h"
#include "devhost/session/HostSession.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

LibraryReloader::LibraryReloader(HostSession& session, ControlWindow& controls,
                                 const QString& libraryPath, int quietMs)
    : session(session),
      controls(controls),
      path(libraryPath),
      name(QFileInfo(libraryPath).fileName()),
      watcher(libraryPath, session.loadedLibraryFile(), quietMs) {
    retry.setSingleShot(true);
    retry.setInterval(50);
    connect(&watcher, &LibraryWatcher::changed, this, &LibraryReloader::reload);
    connect(&watcher, &LibraryWatcher::removed, this, &LibraryReloader::reportRemoved);
    connect(&retry, &QTimer::timeout, this, &LibraryReloader::reload);
}

void LibraryReloader::reload() {
    if (stopRequested()) {
        return;
    }
    // Letting the old object go runs the event loop, which may bring this
    // back; a nested loop means a handler of the plug-in's is waiting on it.
    if (reloading || session.isDelivering() || QThread::currentThread()->loopLevel() > 1) {
        retry.start();
        return;
    }
    if (looksHalfWritten(encodeFileName(path).toStdString())) {
        controls.showStatus(printable(name + " is being written; it is reloaded once it is whole"));
        return;
    }
    const QWidget* old = session.window();
    const bool placed = old != nullptr;
    const QPoint at = placed ? old->pos() : QPoint();
    reloading = true;
    const bool replaced = session.reload();
    reloading = false;
    const QString problem = QString::fromStdString(session.reloadError());
    if (!replaced) {
        say(name + " was not reloaded, the plug-in loaded before stays: " + problem);
        return;
    }
    // Shown even where the user had closed the old one: a new build is
    // there to be looked at.
    if (QWidget* window = session.window()) {
        if (placed) {
            window->move(at);
        }
        window->show();
        window->raise();
    }
    if (problem.isEmpty()) {
        say("Reloaded " + name);
    } else {
        say("Reloaded " + name + ", but " + problem);
    }
}

void LibraryReloader::reportRemoved() {
    say(name + " was removed; the plug-in loaded before stays until it comes back");
}

void LibraryReloader::say(const QString& line) {
    // The status line only: stderr holds the one line of a run that ends
    // with 1 or 2, and a refused build is neither (the trace has it too).
    controls.showStatus(printable(line));
}

}  // namespace devhost
