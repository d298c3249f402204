#pragma once

#include <QByteArray>
#include <QString>

namespace devhost {

// Why a file the host writes (a picture, a report) cannot go to `path`, or
// empty: it must be a regular file, new or existing (a FIFO would block, a
// device swallow it), in an existing folder. Checked before the plug-in
// runs; the write checks the file again.
QString outputFileProblem(const QString& path);

// Replaces the contents of `path` with `bytes`, opening it without waiting
// and refusing anything but a regular file. False with `error` set when it
// cannot; a file it created is not left behind then.
bool writeOutputFile(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace devhost
