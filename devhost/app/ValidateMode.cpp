#include "devhost/app/ValidateMode.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <QFileInfo>

#include "devhost/app/CommandLine.h"
#include "devhost/app/RunSetup.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"
#include "devhost/validate/JUnitReport.h"
#include "devhost/validate/ScenarioRun.h"

namespace devhost {

namespace {

// The *.json files in `folder`, by name, their names kept as bytes. False
// with `error` set when the folder cannot be read.
bool scenarioFilesIn(const QString& folder, QStringList& files, QString& error) {
    const QByteArray name = encodeFileName(folder);
    DIR* directory = ::opendir(name.constData());
    if (directory == nullptr) {
        error = systemError(errno);
        return false;
    }
    std::vector<QByteArray> found;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray file(entry->d_name);
        if (!file.endsWith(".json") || file.startsWith('.')) {
            continue;
        }
        struct stat status {};
        const QByteArray path = name + "/" + file;
        if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            found.push_back(path);
        }
    }
    ::closedir(directory);
    std::sort(found.begin(), found.end());
    for (const QByteArray& path : found) {
        files << decodeFileName(path);
    }
    return true;
}

// The scenario files `paths` name, in order: a folder stands for its *.json
// files, by name. Each is looked at, not opened: a name that is no file is
// bad input before anything runs; what a file holds is read when its turn
// comes. False after one line on stderr for a path that names none.
bool collectFiles(const QStringList& paths, QStringList& files) {
    for (const QString& path : paths) {
        struct stat status {};
        if (::stat(encodeFileName(path).constData(), &status) != 0) {
            reportError(kBadInput, path + ": " +
                                       (errno == ENOENT || errno == ENOTDIR
                                            ? QString("no such file")
                                            : "cannot be read: " + systemError(errno)));
            return false;
        }
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
            reportError(kBadInput, path + ": is not a regular file");
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            QString problem;
            const int before = files.size();
            if (!scenarioFilesIn(path, files, problem)) {
                reportError(kBadInput, path + ": cannot be read: " + problem);
                return false;
            }
            if (files.size() == before) {
                reportError(kBadInput, path + ": holds no scenario files (*.json)");
                return false;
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
    if (stopRequested()) {
        return kDone;
    }
    return reportError(
        kBadInput, "cannot write the results to stdout: " + systemError(errno != 0 ? errno : EIO));
}

// Reads and runs each scenario in turn, holding one at a time. A scenario
// that cannot be read ends the run with status 2 where it stands.
int runScenarios(const CommandLine& commandLine, const QStringList& files, RunSetup& setup) {
    const auto attach = [&setup](HostSession& session) { setup.attach(session); };
    const std::string library = encodeFileName(commandLine.library).toStdString();
    std::vector<ScenarioResult> results;
    int failed = 0;
    for (const QString& file : files) {
        QString problem;
        const std::optional<Scenario> scenario = Scenario::fromFile(file, problem);
        if (!scenario) {
            return reportError(kBadInput, file + ": " + problem);
        }
        ScenarioResult result = runScenario(*scenario, library, attach);
        if (result.interrupted || stopRequested()) {
            return kDone;
        }
        result.name = QFileInfo(file).completeBaseName();
        result.path = file;
        const std::string name = printable(result.name).toStdString();
        std::string lines;
        if (result.passed()) {
            lines = "PASS " + name + "\n";
        } else {
            ++failed;
            for (const std::string& each : result.problems) {
                lines += "FAIL " + name + ": " + each + "\n";
            }
        }
        if (!write(lines)) {
            return cannotWriteResults();
        }
        // What the report needs of it, not the scenario itself.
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
    QStringList files;
    if (!collectFiles(commandLine.scenarios, files)) {
        return kBadInput;
    }
    // Every file the run reads is known before anything is written: the
    // outputs are checked against them with the host's other outputs.
    RunSetup setup(commandLine);
    if (const int status = setup.prepare(files); status != kDone) {
        return status;
    }
    if (const int status = setup.openTrace(); status != kDone) {
        return status;
    }
    return setup.withTrace(runScenarios(commandLine, files, setup));
}

}  // namespace devhost
