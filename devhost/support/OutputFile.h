#pragma once

#include <QByteArray>
#include <QString>

namespace devhost {

// Why `path` cannot take an output of the host, or empty: it must be a
// regular file, new or existing (a FIFO would block, a device swallow it),
// in an existing folder. Checked before the plug-in runs; opening checks the
// file again.
QString outputFileProblem(const QString& path);

// Opens `path` for writing, created or emptied, without waiting on it (so a
// FIFO put there meanwhile cannot block). The descriptor, or -1 with `error`
// set; `created` says whether the file is new, so that a failed write can
// take it away again.
int openOutputFile(const QString& path, bool& created, QString& error);

// Writes all of `bytes` to `descriptor`; false, with errno saying why, when
// it cannot.
bool writeAll(int descriptor, const QByteArray& bytes);

// Writes `bytes` to stdout and flushes it. False, with errno saying why, when
// stdout did not take all of it (a full disk, a closed file).
bool writeStdout(const QByteArray& bytes);

// Replaces the contents of `path` with `bytes`, whole, as openOutputFile
// opens it. False with `error` set when it cannot; a file it created is not
// left behind then.
bool writeOutputFile(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace devhost
