#include "devhost/app/RunSetup.h"

#include <QApplication>

#include "devhost/app/CommandLine.h"
#include "devhost/app/Screenshot.h"
#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/HostSource.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/InstallLayout.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// Why the files the command line asks for cannot be written, or empty.
QString outputTargetProblem(const CommandLine& commandLine) {
    if (!commandLine.screenshot.isEmpty()) {
        const QString problem = screenshotTargetProblem(commandLine.screenshot);
        if (!problem.isEmpty()) {
            return cannotWriteScreenshot(commandLine.screenshot, problem);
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

}  // namespace

QString cannotWriteTrace(const QString& path, const QString& reason) {
    return "cannot write the trace to '" + path + "': " + reason;
}

QString cannotWriteReport(const QString& path, const QString& reason) {
    return "cannot write the report to '" + path + "': " + reason;
}

RunSetup::RunSetup(const CommandLine& commandLine) : commandLine(commandLine) {}

int RunSetup::prepare() {
    const QString target = outputTargetProblem(commandLine);
    if (!target.isEmpty()) {
        return reportError(kBadInput, target);
    }
    if (!commandLine.language.isEmpty()) {
        const QString directory = translationsFolder();
        if (!translator.load("fileinfo_" + commandLine.language, directory)) {
            return reportError(
                kBadInput,
                QString("no translation for '%1' in %2").arg(commandLine.language, directory));
        }
        QApplication::installTranslator(&translator);
    }
    return kDone;
}

int RunSetup::openTrace() {
    QString problem;
    if (!commandLine.traceFile.isEmpty() && !trace.openFile(commandLine.traceFile, problem)) {
        return reportError(kBadInput, cannotWriteTrace(commandLine.traceFile, problem));
    }
    return kDone;
}

std::optional<int> RunSetup::beginWithSource(std::optional<Scenario>& scenario) {
    if (const int status = prepare(); status != kDone) {
        return status;
    }
    QString problem;
    scenario = loadHostSource(commandLine.source, problem);
    if (stopRequested()) {
        return kDone;
    }
    if (!scenario) {
        return reportError(kBadInput, problem);
    }
    if (const int status = openTrace(); status != kDone) {
        return status;
    }
    return std::nullopt;
}

void RunSetup::attach(HostSession& session) {
    if (commandLine.traces()) {
        trace.attach(session);
    }
}

int RunSetup::withTrace(int status) const {
    if (status != kDone || trace.writeError().isEmpty()) {
        return status;
    }
    return reportError(
        kBadInput, cannotWriteTrace(
                       commandLine.traceFile.isEmpty() ? QString("stderr") : commandLine.traceFile,
                       trace.writeError()));
}

int endSession(HostSession& session, int status, std::string fault) {
    const bool clean = session.stop();
    if (fault.empty()) {
        fault = firstPluginFault();
    }
    if (fault.empty() && !clean) {
        fault = session.errorString();
    }
    return fault.empty() ? status : reportError(kPluginFailed, QString::fromStdString(fault));
}

}  // namespace devhost
