#include "devhost/OutputMode.h"

#include <cerrno>
#include <cstdio>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "devhost/CommandLine.h"
#include "devhost/ExitStatus.h"
#include "devhost/OneLine.h"
#include "devhost/OutputFile.h"
#include "devhost/PluginGuard.h"
#include "devhost/RowsOutput.h"
#include "devhost/Screenshot.h"

namespace devhost {

namespace {

// False, with errno saying why, when stdout did not take all of it (a full
// disk, a closed file).
bool write(const QByteArray& bytes) {
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                     stdout) == static_cast<std::size_t>(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

QString cannotWrite(const QString& path, const QString& reason) {
    return "cannot write the screenshot to '" + path + "': " + reason;
}

}  // namespace

QString cannotWriteTrace(const QString& path, const QString& reason) {
    return "cannot write the trace to '" + path + "': " + reason;
}

QString outputTargetProblem(const CommandLine& commandLine) {
    if (!commandLine.screenshot.isEmpty()) {
        const QString problem = screenshotTargetProblem(commandLine.screenshot);
        if (!problem.isEmpty()) {
            return cannotWrite(commandLine.screenshot, problem);
        }
    }
    if (!commandLine.traceFile.isEmpty()) {
        const QString problem = outputFileProblem(commandLine.traceFile);
        if (!problem.isEmpty()) {
            return cannotWriteTrace(commandLine.traceFile, problem);
        }
    }
    return QString();
}

int runOutputMode(const CommandLine& commandLine, QWidget* window, const PlayerModel& player) {
    // Drawn first: the plug-in paints it, and a fault there writes nothing.
    QImage picture;
    if (!commandLine.screenshot.isEmpty()) {
        picture = window->grab().toImage();
        if (!firstPluginFault().empty()) {
            return kPluginFailed;
        }
    }
    if ((commandLine.print || commandLine.json) &&
        !write(commandLine.print ? rowsAsText(window) : rowsAsJson(window, player))) {
        return reportError(
            kBadInput, "cannot write the rows to stdout: " + systemError(errno != 0 ? errno : EIO));
    }
    if (!commandLine.screenshot.isEmpty()) {
        QString problem;
        if (!writeScreenshot(picture, commandLine.screenshot, problem)) {
            return reportError(kBadInput, cannotWrite(commandLine.screenshot, problem));
        }
    }
    return kDone;
}

}  // namespace devhost
