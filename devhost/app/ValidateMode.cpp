/*
 * Runs validation. It gathers scenario files from the paths given, expanding each folder into its
 * *.json files, then adds the built-in suite and fuzzed cases and keeps those the wildcard filter
 * matches. It then either lists their names or runs them. Before running, RunSetup checks the
 * outputs against every file read, the failures folder is made and the trace opened. runAll checks
 * the library, then writes a PASS or FAIL line to stdout as each case's result arrives, saving
 * failing generated cases. It ends with a summary and the reports. The status is 0 when everything
 * passed or after a stop, 1 when any case failed, and 2 for bad input or an output that cannot be
 * written.
 */
#include "devhost/app/ValidateMode.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include "devhost/app/CommandLine.h"
#include "devhost/app/RunSetup.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"
#include "devhost/validate/CaseRunner.h"
#include "devhost/validate/ContractSuite.h"
#include "devhost/validate/Fuzzer.h"
#include "devhost/validate/JUnitReport.h"
#include "devhost/validate/JsonReport.h"
#include "devhost/validate/LibraryCheck.h"
#include "devhost/validate/ScenarioRun.h"

namespace devhost {

namespace {

// The *.json files in `folder`, by name, their names kept as bytes. False
// with `error` set when the folder cannot be read.
bool scenarioFilesIn(const QString& folder, QStringList& files, QString& error) {
    // The folder name is kept as bytes, so names that are not valid text survive the round trip.
    const QByteArray name = encodeFileName(folder);
    DIR* directory = ::opendir(name.constData());
    if (directory == nullptr) {
        error = systemError(errno);
        return false;
    }
    std::vector<QByteArray> found;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray file(entry->d_name);
        // Hidden files are skipped, and the suffix test is case-sensitive: ".x.json" and "A.JSON"
        // are both left out.
        if (!file.endsWith(".json") || file.startsWith('.')) {
            continue;
        }
        struct stat status {};
        const QByteArray path = name + "/" + file;
        // stat follows symlinks, so a link to a regular file is taken, while a folder named
        // "x.json" is not.
        if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            found.push_back(path);
        }
    }
    ::closedir(directory);
    // Sorted by bytes, so "B.json" comes before "a.json".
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
        // errno is read right after stat fails. A missing path or a missing folder along the way
        // reads as "no such file"; any other error is given with its text.
        if (::stat(encodeFileName(path).constData(), &status) != 0) {
            reportError(kBadInput, path + ": " +
                                       (errno == ENOENT || errno == ENOTDIR
                                            ? QString("no such file")
                                            : "cannot be read: " + systemError(errno)));
            return false;
        }
        // FIFOs, devices and sockets are refused before anything runs.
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
            // Only what this folder added is counted, so an empty folder is bad input even when
            // earlier paths gave files.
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

// Makes the folder failing cases are saved in, when it is not there.
int makeFolder(const QString& folder) {
    const QByteArray name = encodeFileName(folder);
    struct stat status {};
    // An existing folder is reused; an existing path that is not a folder is refused.
    if (::stat(name.constData(), &status) == 0) {
        return S_ISDIR(status.st_mode)
                   ? kDone
                   : reportError(kBadInput, "--save-failures '" + folder + "' is not a folder");
    }
    // The process umask trims the 0777 mode.
    if (::mkdir(name.constData(), 0777) != 0) {
        return reportError(kBadInput,
                           "cannot make the folder '" + folder + "': " + systemError(errno));
    }
    return kDone;
}

bool write(const std::string& lines) {
    return writeStdout(QByteArray::fromStdString(lines));
}

int cannotWriteResults() {
    // A stop that interrupted the write ends the run with 0; when errno is 0, EIO is named
    // instead.
    if (stopRequested()) {
        return kDone;
    }
    return reportError(
        kBadInput, "cannot write the results to stdout: " + systemError(errno != 0 ? errno : EIO));
}

// The cases the command line asks for, in order: its scenario files, the
// built-in suite, the fuzzed cases; those the filter picks.
std::vector<ValidationCase> casesOf(const CommandLine& commandLine, const QStringList& files,
                                    std::uint64_t seed) {
    // Case order: scenario files, then the suite, then fuzzed cases named "fuzz/1", "fuzz/2" and
    // so on.
    std::vector<ValidationCase> cases;
    for (const QString& file : files) {
        ValidationCase one;
        one.name = QFileInfo(file).completeBaseName();
        one.path = file;
        cases.push_back(std::move(one));
    }
    if (commandLine.suite) {
        for (ValidationCase& one : contractSuite()) {
            cases.push_back(std::move(one));
        }
    }
    for (int i = 0; i < commandLine.fuzz; ++i) {
        ValidationCase one;
        one.name = "fuzz/" + QString::number(i + 1);
        // Each fuzzed case's seed is made from the run's seed and the case's index, and kept on
        // the case for its result.
        one.seed = fuzzCaseSeed(seed, i);
        one.scenario = fuzzScenario(one.seed);
        cases.push_back(std::move(one));
    }
    if (!commandLine.filter.isEmpty()) {
        const QRegularExpression pattern(
            QRegularExpression::wildcardToRegularExpression(commandLine.filter));
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&](const ValidationCase& one) {
                                       return !pattern.match(one.name).hasMatch();
                                   }),
                    cases.end());
    }
    return cases;
}

// A case's name as a file name: what is not a letter, digit, '-' or '.'
// becomes '_'.
QString fileNameOf(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        // For example, "fuzz/12" becomes "fuzz_12.json".
        safe += c.isLetterOrNumber() || c == '-' || c == '.' ? c : QChar('_');
    }
    return safe + ".json";
}

// Saves a failing case the host made, a fuzzed one shrunk first, so that
// --validate FILE runs it again; the line that says where.
std::string saveFailure(const CommandLine& commandLine, const ValidationCase& one,
                        const ScenarioResult& result, const RunnerOptions& options) {
    Scenario saved = *one.scenario;
    std::string shrunk;
    // A nonzero seed marks a fuzzed case, and only those are shrunk. A smaller candidate is kept
    // when running it fails with the same signature, so each candidate costs one more run.
    if (one.seed != 0) {
        const std::string signature = failureSignature(result);
        saved = shrinkScenario(saved, [&](const Scenario& candidate) {
            return failureSignature(runOneCase(candidate, options)) == signature;
        });
        shrunk = " (shrunk to " + std::to_string(saved.messages.size()) + " steps)";
    }
    const QString path = commandLine.saveFailures + "/" + fileNameOf(one.name);
    QString problem;
    // A file that cannot be written gives a NOT SAVED line; the status does not change and the run
    // goes on.
    if (!writeOutputFile(path, saved.toJson(), problem)) {
        return "NOT SAVED " + printable(one.name).toStdString() + ": " +
               printable(problem).toStdString() + "\n";
    }
    return "SAVED " + printable(one.name).toStdString() + " as " + printable(path).toStdString() +
           shrunk + "\n";
}

int runAll(const CommandLine& commandLine, const std::vector<ValidationCase>& cases,
           RunSetup& setup, std::uint64_t seed) {
    RunnerOptions options;
    options.library = encodeFileName(commandLine.library).toStdString();
    options.rules.strict = commandLine.strict;
    options.inProcess = commandLine.inProcess;
    options.jobs = commandLine.jobs;
    options.timeoutSeconds = commandLine.timeoutSeconds;
    // With a trace asked for, cases run here are attached to it, and a child's trace is added
    // under its case's name.
    if (commandLine.traces()) {
        options.attach = [&setup](HostSession& session) { setup.attach(session); };
        options.trace = [&setup](const QString& name, const QByteArray& trace) {
            setup.appendCaseTrace(name, trace);
        };
    }
    std::vector<ScenarioResult> results;
    int failed = 0;
    // The library itself first: a warning each, a failed case of its own
    // under --strict.
    const std::vector<std::string> findings = libraryFindings(options.library);
    // Without --strict, findings are only WARN lines. Under --strict they also count as one failed
    // result named "library", which the reports then include.
    if (!findings.empty()) {
        ScenarioResult library;
        library.name = "library";
        library.path = commandLine.library;
        std::string lines;
        for (const std::string& finding : findings) {
            lines += (commandLine.strict ? "FAIL library: " : "WARN library: ") + finding + "\n";
            library.problems.push_back(finding);
        }
        if (!write(lines)) {
            return cannotWriteResults();
        }
        if (commandLine.strict) {
            ++failed;
            results.push_back(std::move(library));
        }
    }
    bool writeFailed = false;
    std::optional<Unreadable> unreadable;
    const bool ran = runCases(
        cases, options,
        [&](std::size_t index, const ScenarioResult& got) {
            const ValidationCase& one = cases[index];
            // Copied so that name, path and seed come from the case; the trace is cleared so the
            // reports do not carry it.
            ScenarioResult result = got;
            result.name = one.name;
            result.path = one.path;
            result.seed = one.seed;
            result.trace.clear();
            const std::string name = printable(result.name).toStdString();
            std::string lines;
            if (result.passed()) {
                // --only-failed drops PASS lines, but the result still counts toward the summary
                // and the reports.
                lines = commandLine.onlyFailed ? std::string() : "PASS " + name + "\n";
            } else {
                ++failed;
                for (const std::string& each : result.problems) {
                    lines += "FAIL " + name + ": " + each + "\n";
                }
                // Only cases that carry a scenario are saved; those read from files have only a
                // path here.
                if (!commandLine.saveFailures.isEmpty() && one.scenario) {
                    lines += saveFailure(commandLine, one, result, options);
                }
            }
            if (!lines.empty() && !write(lines)) {
                writeFailed = true;
                // The write failure is recorded in writeFailed, which is checked first once
                // runCases returns.
                return false;
            }
            // What the reports need of it, not the scenario itself.
            results.push_back(std::move(result));
            return true;
        },
        unreadable);
    // A failed stdout write outranks every other outcome.
    if (writeFailed) {
        return cannotWriteResults();
    }
    // When the cases did not all run, or a stop came, the run ends with 0 and writes neither a
    // summary nor reports.
    if (!ran || stopRequested()) {
        return kDone;
    }
    if (unreadable) {
        // An unreadable scenario file ends the run as bad input after its results, with no
        // summary.
        return reportError(kBadInput, unreadable->path + ": " + unreadable->why);
    }
    // A --strict library failure counts in both terms. For example, 5 cases with 1 failing plus
    // the library failure give 6 results, 2 failed and 4 passed.
    const int passed = static_cast<int>(results.size()) - failed;
    if (!write(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n")) {
        return cannotWriteResults();
    }
    // A report is built only when its path is named; an empty path keeps empty bytes, which are
    // never written.
    const std::pair<const QString*, QByteArray> reports[] = {
        {&commandLine.junit, commandLine.junit.isEmpty() ? QByteArray() : junitReport(results)},
        {&commandLine.reportJson, commandLine.reportJson.isEmpty()
                                      ? QByteArray()
                                      : jsonReport(results, seed, commandLine.fuzz > 0)}};
    for (const auto& [path, bytes] : reports) {
        QString problem;
        if (!path->isEmpty() && !writeOutputFile(*path, bytes, problem)) {
            return reportError(kBadInput, cannotWriteReport(*path, problem));
        }
    }
    // Any failed case, the library included, makes the status 1.
    return failed == 0 ? kDone : kPluginFailed;
}

}  // namespace

int runValidateMode(const CommandLine& commandLine) {
    QStringList files;
    if (!collectFiles(commandLine.scenarios, files)) {
        return kBadInput;
    }
    // Without --seed, the current time in milliseconds is used; the "fuzzing" line says which seed
    // it was.
    const std::uint64_t seed =
        commandLine.seed ? *commandLine.seed
                         : static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    const std::vector<ValidationCase> cases = casesOf(commandLine, files, seed);
    // --list only writes the names: no output is checked, no folder is made and no trace is
    // opened.
    if (commandLine.list) {
        std::string names;
        for (const ValidationCase& one : cases) {
            names += printable(one.name).toStdString() + "\n";
        }
        return write(names) ? kDone : cannotWriteResults();
    }
    // Every file the run reads is known before anything is written: the
    // outputs are checked against them with the host's other outputs.
    RunSetup setup(commandLine);
    if (const int status = setup.prepare(files); status != kDone) {
        return status;
    }
    if (!commandLine.saveFailures.isEmpty()) {
        // The folder is made only after the outputs passed their checks, and before the trace is
        // opened.
        if (const int status = makeFolder(commandLine.saveFailures); status != kDone) {
            return status;
        }
    }
    if (const int status = setup.openTrace(); status != kDone) {
        return status;
    }
    if (commandLine.fuzz > 0 && !write("fuzzing " + std::to_string(commandLine.fuzz) +
                                       " cases from seed " + std::to_string(seed) + "\n")) {
        return cannotWriteResults();
    }
    // runAll's status goes through withTrace, so a failed trace write turns a clean run into bad
    // input.
    return setup.withTrace(runAll(commandLine, cases, setup, seed));
}

}  // namespace devhost
