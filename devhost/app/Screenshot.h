#pragma once

#include <QString>

class QImage;

namespace devhost {

// Why a screenshot cannot go to `path`, or empty: it must be a regular file,
// new or existing (a FIFO would block, a device swallow it), in an existing
// folder, with a suffix naming a picture format the toolkit writes. Checked
// before the plug-in runs; the write checks the file again.
QString screenshotTargetProblem(const QString& path);

// The line that says a screenshot cannot be written to `path`, and why.
QString cannotWriteScreenshot(const QString& path, const QString& reason);

// Writes `image` to `path` in the format its suffix names. False with
// `error` set when it cannot; a file it created is not left behind then.
bool writeScreenshot(const QImage& image, const QString& path, QString& error);

}  // namespace devhost
