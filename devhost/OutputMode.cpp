/*
 * Builds the error lines for outputs that cannot be written, checks each output target before
 * anything runs, and then writes the outputs. The targets are checked in the order screenshot,
 * trace file, JUnit report, and the first problem is returned. runOutputMode() grabs the picture
 * before printing any rows, so a plug-in fault while painting ends the run before anything reaches
 * stdout or disk.
 */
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

QString cannotWrite(const QString& path, const QString& reason) {
    return "cannot write the screenshot to '" + path + "': " + reason;
}

}  // namespace

QString cannotWriteTrace(const QString& path, const QString& reason) {
    return "cannot write the trace to '" + path + "': " + reason;
}

QString cannotWriteReport(const QString& path, const QString& reason) {
    return "cannot write the report to '" + path + "': " + reason;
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
    if (!commandLine.junit.isEmpty()) {
        const QString problem = outputFileProblem(commandLine.junit);
        if (!problem.isEmpty()) {
            return cannotWriteReport(commandLine.junit, problem);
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
        !writeStdout(commandLine.print ? rowsAsText(window) : rowsAsJson(window, player))) {
        return reportError(
            kBadInput, "cannot write the rows to stdout: " + systemError(errno != 0 ? errno : EIO));
    }
    if (!commandLine.screenshot.isEmpty()) {
        QString problem;
        // The picture grabbed at the start is written last, after the rows have gone out.
        if (!writeScreenshot(picture, commandLine.screenshot, problem)) {
            return reportError(kBadInput, cannotWrite(commandLine.screenshot, problem));
        }
    }
    return kDone;
}

}  // namespace devhost
