#include "devhost/app/ValidateMode.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "devhost/app/CommandLine.h"
#include "devhost/app/RunSetup.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"
#include "devhost/validate/JUnitReport.h"
#include "devhost/validate/ScenarioRun.h"

namespace devhost {

namespace {

struct NamedScenario {
    QString name;
    QString path;
    Scenario scenario;
};

// The scenario files `paths` name, in order: a folder stands for its *.json
// files, by name. False after one line on stderr for a path that names none.
bool collectFiles(const QStringList& paths, QStringList& files) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QFileInfoList found =
                QDir(path).entryInfoList({"*.json"}, QDir::Files, QDir::Name);
            if (found.isEmpty()) {
                reportError(kBadInput, path + ": holds no scenario files (*.json)");
                return false;
            }
            for (const QFileInfo& file : found) {
                files << file.filePath();
            }
        } else {
            files << path;
        }
    }
    return true;
}

bool write(const std::string& lines) {
    return writeStdout(QByteArray::fromStdString(lines));
}

int cannotWriteResults() {
    return reportError(
        kBadInput, "cannot write the results to stdout: " + systemError(errno != 0 ? errno : EIO));
}

int runScenarios(const CommandLine& commandLine, RunSetup& setup) {
    const auto attach = [&setup](HostSession& session) { setup.attach(session); };
    QStringList files;
    if (!collectFiles(commandLine.scenarios, files)) {
        return kBadInput;
    }
    // Every scenario is read before any runs: a malformed one is bad input,
    // not a failing plug-in.
    std::vector<NamedScenario> scenarios;
    for (const QString& file : files) {
        QString problem;
        std::optional<Scenario> scenario = Scenario::fromFile(file, problem);
        if (!scenario) {
            return reportError(kBadInput, file + ": " + problem);
        }
        scenarios.push_back({QFileInfo(file).completeBaseName(), file, std::move(*scenario)});
    }

    const std::string library = QFile::encodeName(commandLine.library).toStdString();
    std::vector<ScenarioResult> results;
    int failed = 0;
    for (const NamedScenario& named : scenarios) {
        ScenarioResult result = runScenario(named.scenario, library, attach);
        if (result.interrupted || stopRequested()) {
            return kDone;
        }
        result.name = named.name;
        result.path = named.path;
        const std::string name = printable(named.name).toStdString();
        std::string lines;
        if (result.passed()) {
            lines = "PASS " + name + "\n";
        } else {
            ++failed;
            for (const std::string& problem : result.problems) {
                lines += "FAIL " + name + ": " + problem + "\n";
            }
        }
        if (!write(lines)) {
            return cannotWriteResults();
        }
        results.push_back(std::move(result));
    }
    const int passed = static_cast<int>(results.size()) - failed;
    if (!write(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n")) {
        return cannotWriteResults();
    }
    if (!commandLine.junit.isEmpty()) {
        QString problem;
        if (!writeOutputFile(commandLine.junit, junitReport(results), problem)) {
            return reportError(kBadInput, cannotWriteReport(commandLine.junit, problem));
        }
    }
    return failed == 0 ? kDone : kPluginFailed;
}

}  // namespace

int runValidateMode(const CommandLine& commandLine) {
    // The report's target is checked with the host's other outputs, before
    // anything runs.
    RunSetup setup(commandLine);
    if (const int status = setup.prepare(); status != kDone) {
        return status;
    }
    if (const int status = setup.openTrace(); status != kDone) {
        return status;
    }
    return setup.withTrace(runScenarios(commandLine, setup));
}

}  // namespace devhost
