#include "devhost/app/OutputMode.h"

#include <cerrno>
#include <memory>
#include <optional>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "devhost/app/CommandLine.h"
#include "devhost/app/RowsOutput.h"
#include "devhost/app/RunSetup.h"
#include "devhost/app/Screenshot.h"
#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// Writes the outputs from the plug-in's window.
int writeOutputs(const CommandLine& commandLine, QWidget* window, const PlayerModel& player,
                 const std::set<std::uint64_t>& listed) {
    // Nothing is written of a plug-in that failed on the way.
    if (!firstPluginFault().empty()) {
        return kPluginFailed;
    }
    // Drawn first: the plug-in paints it, and a fault there writes nothing.
    QImage picture;
    if (!commandLine.screenshot.isEmpty()) {
        picture = window->grab().toImage();
        if (!firstPluginFault().empty()) {
            return kPluginFailed;
        }
    }
    if ((commandLine.print || commandLine.json) &&
        !writeStdout(commandLine.print ? rowsAsText(window) : rowsAsJson(window, player, listed))) {
        // A stop ends a wait on a full stdout; the run ends in order.
        if (stopRequested()) {
            return kDone;
        }
        return reportError(
            kBadInput, "cannot write the rows to stdout: " + systemError(errno != 0 ? errno : EIO));
    }
    if (!commandLine.screenshot.isEmpty()) {
        QString problem;
        if (!writeScreenshot(picture, commandLine.screenshot, problem)) {
            return reportError(kBadInput, cannotWriteScreenshot(commandLine.screenshot, problem));
        }
    }
    return kDone;
}

}  // namespace

int runOutputMode(const CommandLine& commandLine) {
    RunSetup setup(commandLine);
    std::optional<Scenario> scenario;
    if (const std::optional<int> ended = setup.beginWithSource(scenario)) {
        return *ended;
    }
    // With --step, the steps after it are not taken.
    if (commandLine.step > static_cast<int>(scenario->messages.size())) {
        return reportError(kBadInput, QString("--step %1: the source has %2 step(s)")
                                          .arg(commandLine.step)
                                          .arg(scenario->messages.size()));
    }
    if (commandLine.step > 0) {
        scenario->messages.resize(static_cast<std::size_t>(commandLine.step));
    }
    const std::unique_ptr<HostSession> made = setup.makeSession(*scenario);
    HostSession& session = *made;
    if (!session.start() || !session.playMessages(scenario->messages)) {
        return setup.withTrace(endSession(session, kDone, session.errorString()));
    }
    return setup.withTrace(
        endSession(session, writeOutputs(commandLine, session.window(), session.playerModel(),
                                         session.streamsListedToPlugin())));
}

}  // namespace devhost
