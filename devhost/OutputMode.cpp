#include "devhost/OutputMode.h"

#include <cstdio>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "devhost/CommandLine.h"
#include "devhost/ExitStatus.h"
#include "devhost/OneLine.h"
#include "devhost/PluginGuard.h"
#include "devhost/RowsOutput.h"
#include "devhost/Screenshot.h"

namespace devhost {

namespace {

void write(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString cannotWrite(const QString& path, const QString& reason) {
    return "cannot write the screenshot to '" + path + "': " + reason;
}

}  // namespace

QString outputTargetProblem(const CommandLine& commandLine) {
    if (commandLine.screenshot.isEmpty()) {
        return QString();
    }
    const QString problem = screenshotTargetProblem(commandLine.screenshot);
    return problem.isEmpty() ? problem : cannotWrite(commandLine.screenshot, problem);
}

int runOutputMode(const CommandLine& commandLine, QWidget* window) {
    // Drawn first: the plug-in paints it, and a fault there writes nothing.
    QImage picture;
    if (!commandLine.screenshot.isEmpty()) {
        picture = window->grab().toImage();
        if (!firstPluginFault().empty()) {
            return kPluginFailed;
        }
    }
    if (commandLine.print) {
        write(rowsAsText(window));
    }
    if (commandLine.json) {
        write(rowsAsJson(window));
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
