// The development host: plays the player's part for a plug-in library. It
// starts a player plug-in that answers from a media file or a scenario, loads
// the library as the player does, publishes the source's playback messages
// and shows the plug-in's window: on screen, as a picture, or as its rows in
// text or JSON.

#include <cstdlib>
#include <optional>
#include <string>

#include <QFile>
#include <QTranslator>

#include "devhost/CommandLine.h"
#include "devhost/ExitStatus.h"
#include "devhost/HostApplication.h"
#include "devhost/HostSession.h"
#include "devhost/HostSource.h"
#include "devhost/InstallLayout.h"
#include "devhost/OneLine.h"
#include "devhost/OutputMode.h"
#include "devhost/PluginGuard.h"
#include "devhost/RuntimeFolder.h"
#include "devhost/StopSignals.h"
#include "devhost/TraceLog.h"
#include "devhost/WindowMode.h"
#include "devhost/validate/ValidateMode.h"

namespace {

bool hasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("QT_QPA_PLATFORM") != nullptr;
}

// Ends a run whose session started: the plug-in and the player are given
// back in every case, and the first fault is the one line said.
int finish(devhost::HostSession& session, int status, std::string fault = std::string()) {
    const bool clean = session.stop();
    if (fault.empty()) {
        fault = devhost::firstPluginFault();
    }
    if (fault.empty() && !clean) {
        fault = session.errorString();
    }
    return fault.empty()
               ? status
               : devhost::reportError(devhost::kPluginFailed, QString::fromStdString(fault));
}

// A trace that could not be written is said when nothing worse was.
int saidWithTrace(int status, const devhost::TraceLog& trace,
                  const devhost::CommandLine& commandLine) {
    if (status != devhost::kDone || trace.writeError().isEmpty()) {
        return status;
    }
    return devhost::reportError(
        devhost::kBadInput,
        devhost::cannotWriteTrace(
            commandLine.traceFile.isEmpty() ? QString("stderr") : commandLine.traceFile,
            trace.writeError()));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace devhost;
    catchStopSignals();

    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.commandLine) {
        return parsed.status;
    }
    const CommandLine& commandLine = *parsed.commandLine;
    // Output that needs no display is rendered offscreen unless told
    // otherwise.
    if (!commandLine.needsDisplay()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    } else if (!hasDisplay()) {
        return reportError(kBadInput,
                           "there is no display to show the window on; use --print, --json or "
                           "--screenshot FILE.png, or run it under xvfb-run");
    }

    const RuntimeFolder runtimeFolder;
    HostApplication::installMessageFilter();
    HostApplication application(argc, argv);
    QApplication::setApplicationName("devhost");
    const QString target = outputTargetProblem(commandLine);
    if (!target.isEmpty()) {
        return reportError(kBadInput, target);
    }

    // Installed before the plug-in is made: it translates its texts then.
    QTranslator translator;
    if (!commandLine.language.isEmpty()) {
        const QString directory = translationsFolder();
        if (!translator.load("fileinfo_" + commandLine.language, directory)) {
            return reportError(
                kBadInput,
                QString("no translation for '%1' in %2").arg(commandLine.language, directory));
        }
        QApplication::installTranslator(&translator);
    }

    if (commandLine.validate) {
        TraceLog trace;
        QString problem;
        if (!commandLine.traceFile.isEmpty() && !trace.openFile(commandLine.traceFile, problem)) {
            return reportError(kBadInput, cannotWriteTrace(commandLine.traceFile, problem));
        }
        const int status = runValidateMode(commandLine, [&](HostSession& session) {
            if (commandLine.traces()) {
                trace.attach(session);
            }
        });
        return saidWithTrace(status, trace, commandLine);
    }

    QString problem;
    const std::optional<Scenario> scenario = loadHostSource(commandLine.source, problem);
    if (stopRequested()) {
        return kDone;
    }
    if (!scenario) {
        return reportError(kBadInput, problem);
    }

    // Made before the session, so that it outlives the session's last report.
    TraceLog trace;
    if (!commandLine.traceFile.isEmpty() && !trace.openFile(commandLine.traceFile, problem)) {
        return reportError(kBadInput, cannotWriteTrace(commandLine.traceFile, problem));
    }
    HostSession session(QFile::encodeName(commandLine.library).toStdString());
    if (commandLine.traces()) {
        trace.attach(session);
    }
    const auto end = [&](int status, std::string fault = std::string()) {
        return saidWithTrace(finish(session, status, std::move(fault)), trace, commandLine);
    };
    session.playerModel() = scenario->player;
    if (commandLine.watch && !session.loadLibraryFromCopies()) {
        return reportError(kBadInput, QString::fromStdString(session.errorString()));
    }
    if (!session.start()) {
        return end(kDone, session.errorString());
    }
    // Media in the window plays there, and says so when it starts.
    const bool windowPlays = !commandLine.isOutputMode() && scenario->fromMedia;
    if (!windowPlays && !session.playMessages(scenario->messages)) {
        return end(kDone, session.errorString());
    }
    const int status = commandLine.isOutputMode()
                           ? runOutputMode(commandLine, session.window(), session.playerModel())
                           : runWindowMode(session, commandLine.sources, windowPlays,
                                           commandLine.watch ? commandLine.library : QString());
    return end(status);
}
