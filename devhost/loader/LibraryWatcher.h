#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "devhost/support/FileIdentity.h"

namespace devhost {

// Watches a library file for a new build. A linker either writes a new file
// and renames it over the old one, or empties the file and writes it again,
// so both the file and its folder are watched; and since either takes a
// while, the file must have stopped changing for a quiet period, twice
// looking the same, before it is reported. A burst of changes is one report;
// a change elsewhere in the folder is none.
class LibraryWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kQuietMs = 250;

    // `seen` is the build already loaded: a file that is another by now
    // is reported once it settles.
    LibraryWatcher(const QString& path, const FileIdentity& seen, int quietMs = kQuietMs,
                   QObject* parent = nullptr);

signals:
    // The file settled and differs from when it was last reported.
    void changed();
    // The file is gone and stayed gone; it is watched for coming back.
    void removed();

private slots:
    void noteActivity();
    // Counts only when the library is another than when last looked at.
    void noteFolderActivity();
    void settle();
    void lookAgain();

private:
    FileIdentity identityNow() const;
    // Watches the file that has the name now (a rename put another there)
    // and its folder (which may have been made again).
    void rewatch();

    QString path;
    QFileSystemWatcher watcher;
    QTimer quiet;
    // Some changes send no word: a linker writing through a mapping, a
    // folder made again after it was removed. The file is looked at now and
    // then as well.
    QTimer poll;
    FileIdentity reported;
    FileIdentity candidate;
    // The file as the last notice found it.
    FileIdentity lastSeen;
    bool settling = false;
};

}  // namespace devhost
