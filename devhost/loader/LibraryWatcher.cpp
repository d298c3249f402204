/*
 * Turns file-system notices and a one-second poll into single changed or removed reports for one
 * library path. Each notice, or a poll that finds the file differing, records the file's identity
 * and restarts the quiet timer. settle() reports only after two quiet timeouts in a row see the
 * same identity. It then rewatches the path and compares that identity with the one last reported.
 */
#include "devhost/loader/LibraryWatcher.h"

#include <QFile>
#include <QFileInfo>

#include "devhost/support/FileName.h"

namespace devhost {

LibraryWatcher::LibraryWatcher(const QString& path, const FileIdentity& seen, int quietMs,
                               QObject* parent)
    : QObject(parent), path(QFileInfo(path).absoluteFilePath()), reported(seen), lastSeen(seen) {
    quiet.setSingleShot(true);
    quiet.setInterval(quietMs);
    poll.setInterval(1000);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &LibraryWatcher::noteActivity);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
            &LibraryWatcher::noteFolderActivity);
    connect(&quiet, &QTimer::timeout, this, &LibraryWatcher::settle);
    connect(&poll, &QTimer::timeout, this, &LibraryWatcher::lookAgain);
    rewatch();
    poll.start();
    // Rebuilt between its loading and now.
    lookAgain();
}

void LibraryWatcher::lookAgain() {
    // While the quiet timer runs, a settle is already pending and the poll adds nothing.
    // Otherwise, a file unlike the reported build starts one.
    if (!quiet.isActive() && identityNow() != reported) {
        noteActivity();
    }
}

FileIdentity LibraryWatcher::identityNow() const {
    return FileIdentity::ofPath(encodeFileName(path).toStdString());
}

void LibraryWatcher::rewatch() {
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir()) {
        watcher.addPath(folder);
    }
    if (watcher.files().contains(path)) {
        watcher.removePath(path);
    }
    if (QFileInfo::exists(path)) {
        watcher.addPath(path);
    }
}

void LibraryWatcher::noteActivity() {
    lastSeen = identityNow();
    settling = false;
    quiet.start();
}

void LibraryWatcher::noteFolderActivity() {
    // Other files made and removed there (a build's objects, an editor's
    // backups) would otherwise hold the reload off for as long as they come.
    if (identityNow() != lastSeen) {
        noteActivity();
    }
}

void LibraryWatcher::settle() {
    const FileIdentity now = identityNow();
    // The first timeout after activity only records the candidate. If identity A is seen at one
    // timeout and A again at the next, it is reported. If B is seen at the next instead, the wait
    // starts over.
    if (!settling || now != candidate) {
        // Still changing, or only just quiet: one more period.
        candidate = now;
        settling = true;
        quiet.start();
        return;
    }
    settling = false;
    rewatch();
    if (now == reported) {
        return;
    }
    reported = now;
    if (now.exists) {
        emit changed();
    } else {
        emit removed();
    }
}

}  // namespace devhost
