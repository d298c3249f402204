#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

namespace devhost {

// What the command line asks for.
struct CommandLine {
    QString source;  // empty: the built-in sample
    // Every source named, in order: the player window plays them one after
    // another. Only the window takes more than one.
    QStringList sources;
    QString library;
    QString language;  // empty: the plug-in's own texts
    bool print = false;
    bool json = false;
    QString screenshot;  // empty: none
    int step = 0;        // with the outputs: the state after this step (0: after all)
    // --validate: the scenario files and folders to check the plug-in with.
    bool validate = false;
    QStringList scenarios;
    QString junit;       // empty: no JUnit report
    QString reportJson;  // empty: no JSON report
    // How the validation runs its cases (README: "Checking a plug-in").
    int timeoutSeconds = 10;
    bool inProcess = false;
    int jobs = 1;
    bool strict = false;
    bool suite = false;
    bool list = false;
    QString filter;
    bool onlyFailed = false;
    QString saveFailures;
    int fuzz = 0;
    std::optional<std::uint64_t> seed;
    bool trace = false;  // every call between the plug-in and the host, on stderr
    QString traceFile;   // not empty: the trace goes to this file instead
    bool watch = false;  // reload the library whenever it is rebuilt (window mode)

    bool traces() const { return trace || !traceFile.isEmpty(); }

    // Whether the run writes its output and ends, needing no display.
    bool isOutputMode() const { return print || json || !screenshot.isEmpty(); }
    bool needsDisplay() const { return !isOutputMode() && !validate; }
};

// Parses the program's arguments without needing a display. Answers the
// command line, or the status to end with at once: 0 after the help or the
// version was printed, 2 after one line on stderr for a command line that
// does not parse.
struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    int status = 0;
};
ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace devhost
