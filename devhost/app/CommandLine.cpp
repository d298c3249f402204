/*
 * Parses and checks the host's command line before the graphical application exists, and returns
 * either a CommandLine or an exit status. A temporary core application gives the parser the
 * program's name and version. Help, help-all and version print to stdout and return kDone with no
 * command line. Otherwise the options are checked against each other, the values are copied,
 * numbers are checked against ranges, and empty values and bad language codes are refused. Each
 * refusal goes through reportError with kBadInput and a pointer to --help.
 */
#include "devhost/app/CommandLine.h"

#include <algorithm>
#include <thread>
#include <tuple>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileName.h"
#include "devhost/support/InstallLayout.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"

namespace devhost {

namespace {

// Help and version text go to stdout as UTF-8.
void writeOut(const QString& text) {
    writeStdout(text.toUtf8());
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
    // A core application, not a graphical one: it names the program in the
    // help and gives the arguments their encoding, and needs no display. It
    // is gone before the host makes its own.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("devhost");
    QCoreApplication::setApplicationVersion(FILEINFO_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs a plug-in library the way the player does: a player plug-in answers from the\n"
        "source, the source's playback messages are published, and the plug-in's window is\n"
        "shown on screen, written as a picture, or printed as its rows.\n"
        "\n"
        "The source is a media file (its streams are probed, then it plays) or a scenario\n"
        "file (JSON: what the player answers and the messages it publishes); the two are\n"
        "told apart by content.");
    // Besides --help, addHelpOption() makes --help-all known to the parser, which is why it can be
    // tested by name below.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(
        "source",
        "A media file or a scenario file. Without one, the built-in sample is played; the "
        "player window plays several one after another.",
        "[source...]");
    // The default library comes from the install layout. It appears in the help text and is the
    // value when --library is not given.
    const QString defaultLibrary = defaultPluginLibrary();
    const QCommandLineOption libraryOption(
        "library",
        "The plug-in library to load; a name without a folder is the file in the current "
        "folder. Default: " +
            defaultLibrary,
        "file.so", defaultLibrary);
    const QCommandLineOption printOption(
        "print", "Print the window's six rows as \"Caption: value\" lines, then exit.");
    const QCommandLineOption jsonOption(
        "json",
        "Print the window (title, shown or not, rows by id) and what the player answered "
        "(renderers, every stream) as a JSON object, then exit (not with --print).");
    const QCommandLineOption screenshotOption(
        "screenshot",
        "Render the window offscreen into a picture file, then exit; the suffix names the "
        "format (png, jpg, bmp, ...).",
        "file.png");
    const QCommandLineOption stepOption(
        "step",
        "With --print, --json or --screenshot: the window as it is after this step of the "
        "scenario (1 is the first), not after all of them.",
        "n");
    const QCommandLineOption languageOption(
        "lang", "Show the plug-in's texts in this language (de).", "code");
    const QCommandLineOption validateOption(
        "validate",
        "Check the plug-in against scenario files instead: the sources are scenario files or "
        "folders of them (*.json); each runs with a fresh plug-in object, its expectations and "
        "the plug-in's contract are checked, and a line per scenario says PASS or FAIL. Exit "
        "status 0 when all pass, 1 when any fails.");
    const QCommandLineOption junitOption(
        "junit", "With --validate, also write the results as a JUnit XML report.", "file.xml");
    const QCommandLineOption reportJsonOption(
        "report-json",
        "With --validate, also write every case with its status, lines, time and seed as JSON.",
        "file.json");
    const QCommandLineOption timeoutOption(
        "timeout", "With --validate, the seconds a case may take before it counts as hung (10).",
        "seconds", "10");
    const QCommandLineOption inProcessOption(
        "in-process",
        "With --validate, run every case in the host itself rather than each in a child "
        "process of its own: for a debugger; a crash then ends the whole run.");
    const QCommandLineOption jobsOption(
        "jobs", "With --validate, how many cases run at once (default: the number of cores).", "n");
    const QCommandLineOption strictOption(
        "strict",
        "With --validate, the host gives up its own reference on the player once the plug-in "
        "holds its handles, so a call through a pointer kept past its handle is found.");
    const QCommandLineOption suiteOption(
        "suite", "With --validate, also run the host's built-in contract cases.");
    const QCommandLineOption listOption(
        "list", "With --validate, list the cases' names instead of running them.");
    const QCommandLineOption filterOption(
        "filter", "With --validate, run only the cases whose name matches (* and ? as wildcards).",
        "pattern");
    const QCommandLineOption onlyFailedOption(
        "only-failed", "With --validate, print no line for a case that passed.");
    const QCommandLineOption saveFailuresOption(
        "save-failures",
        "With --validate, write each failing case the host made (suite, fuzzing: shrunk first) "
        "as a scenario file in this folder, to be run again with --validate FILE.",
        "folder");
    const QCommandLineOption fuzzOption(
        "fuzz", "With --validate, also run this many random cases (see --seed).", "n");
    const QCommandLineOption seedOption(
        "seed", "With --fuzz, the seed the cases come from (default: one from the clock, printed).",
        "s");
    // Two options rather than one with an optional value, which the parser
    // cannot take: "--trace clip.avi" must not read the source as the file.
    const QCommandLineOption traceOption(
        "trace",
        "Write every call between the plug-in and the host to stderr as it happens, one line "
        "each: who called whom, the arguments, the answer and the count after it.");
    const QCommandLineOption traceFileOption(
        "trace-file", "Write the trace to this file instead (a regular file, created or emptied).",
        "file.txt");
    const QCommandLineOption watchOption(
        "watch",
        "Reload the plug-in library whenever it is rebuilt, in the window: the new build's "
        "plug-in replaces the old one and is told what plays; a build that does not load "
        "leaves the old one running and says why.");
    // The options appear in the help text in this order, after help and version.
    parser.addOptions({stepOption,       libraryOption,      printOption,     jsonOption,
                       screenshotOption, languageOption,     validateOption,  junitOption,
                       reportJsonOption, timeoutOption,      inProcessOption, jobsOption,
                       strictOption,     suiteOption,        listOption,      filterOption,
                       onlyFailedOption, saveFailuresOption, fuzzOption,      seedOption,
                       traceOption,      traceFileOption,    watchOption});

    // refuse() returns no command line together with the status reportError() gives for the
    // message.
    const auto refuse = [](const QString& message) {
        return ParsedCommandLine{std::nullopt,
                                 reportError(kBadInput, message + " (devhost --help shows usage)")};
    };
    // Every byte of every argument kept: a file name need not be UTF-8.
    QStringList arguments;
    // argv[0] is included because parse() takes the first entry as the program name.
    for (int i = 0; i < argc; ++i) {
        arguments << decodeFileName(QByteArray(argv[i]));
    }
    // An unknown option, or an option missing its value, is refused with the parser's own text.
    if (!parser.parse(arguments)) {
        return refuse(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        writeOut(parser.helpText());
        return {std::nullopt, kDone};
    }
    // The command line is read before the toolkit starts, so its own options
    // are not taken here; its environment variables are.
    if (parser.isSet("help-all")) {
        writeOut(parser.helpText() +
                 "\nThe toolkit's options are taken from its environment variables instead:\n"
                 "QT_QPA_PLATFORM (the platform: xcb, wayland, offscreen), QT_SCALE_FACTOR,\n"
                 "QT_STYLE_OVERRIDE, and the others Qt documents.\n");
        return {std::nullopt, kDone};
    }
    if (parser.isSet(versionOption)) {
        writeOut(QCoreApplication::applicationName() + " " +
                 QCoreApplication::applicationVersion() + "\n");
        return {std::nullopt, kDone};
    }
    const QStringList sources = parser.positionalArguments();
    // These options mean something only with --validate. Without it, the first of them that is
    // set, in this order, is refused by name.
    const QCommandLineOption* const validateOnly[] = {
        &junitOption,        &reportJsonOption, &timeoutOption, &inProcessOption, &jobsOption,
        &strictOption,       &suiteOption,      &listOption,    &filterOption,    &onlyFailedOption,
        &saveFailuresOption, &fuzzOption,       &seedOption};
    if (parser.isSet(validateOption)) {
        // Validation needs something to run: files or folders, the built-in suite, or random
        // cases.
        if (sources.isEmpty() && !parser.isSet(suiteOption) && !parser.isSet(fuzzOption)) {
            return refuse("--validate needs scenario files or folders to check, --suite or --fuzz");
        }
        if (parser.isSet(printOption) || parser.isSet(jsonOption) ||
            parser.isSet(screenshotOption)) {
            return refuse(
                "--validate writes its own results: not with --print, --json or "
                "--screenshot");
        }
    } else {
        // For example, '--jobs 4' alone is refused with "--jobs goes with --validate, which is not
        // given".
        for (const QCommandLineOption* option : validateOnly) {
            if (parser.isSet(*option)) {
                return refuse("--" + option->names().first() +
                              " goes with --validate, which is not given");
            }
        }
    }
    // Any of these three makes a run that describes one window and then exits.
    const bool writesOutput =
        parser.isSet(printOption) || parser.isSet(jsonOption) || parser.isSet(screenshotOption);
    // For example, '--print a.avi b.avi' is refused, naming 2 sources.
    if (sources.size() > 1 && writesOutput) {
        return refuse("--print, --json and --screenshot take one source at most, not " +
                      QString::number(sources.size()));
    }
    if (parser.isSet(printOption) && parser.isSet(jsonOption)) {
        return refuse("--print and --json cannot be used together: choose one output on stdout");
    }
    // --step picks the moment a written output shows, so it means nothing without one.
    if (parser.isSet(stepOption) && !writesOutput) {
        return refuse("--step goes with --print, --json or --screenshot");
    }
    // Reloading needs the window, which the output and validation modes never show.
    if (parser.isSet(watchOption) && (parser.isSet(validateOption) || parser.isSet(printOption) ||
                                      parser.isSet(jsonOption) || parser.isSet(screenshotOption))) {
        return refuse(
            "--watch reloads the plug-in in the window: not with --print, --json, --screenshot "
            "or --validate");
    }
    if (parser.isSet(traceOption) && parser.isSet(traceFileOption)) {
        return refuse("--trace and --trace-file cannot be used together: choose stderr or a file");
    }

    CommandLine commandLine;
    commandLine.source = sources.isEmpty() ? QString() : sources.first();
    commandLine.sources = sources;
    // An empty source would later be taken as the built-in sample, so it is refused here. Under
    // --validate the same check comes below, once the sources have become scenarios.
    if (sources.contains(QString()) && !parser.isSet(validateOption)) {
        return refuse("the source is an empty name");
    }
    commandLine.library = parser.value(libraryOption);
    commandLine.language = parser.value(languageOption);
    commandLine.print = parser.isSet(printOption);
    commandLine.json = parser.isSet(jsonOption);
    commandLine.screenshot = parser.value(screenshotOption);
    commandLine.validate = parser.isSet(validateOption);
    if (commandLine.validate) {
        // Under --validate the positional arguments are scenario files or folders, so `source` and
        // `sources` are left empty.
        commandLine.scenarios = sources;
        commandLine.source.clear();
        commandLine.sources.clear();
        if (sources.contains(QString())) {
            return refuse("a scenario is an empty name");
        }
    }
    commandLine.junit = parser.value(junitOption);
    commandLine.reportJson = parser.value(reportJsonOption);
    commandLine.inProcess = parser.isSet(inProcessOption);
    commandLine.strict = parser.isSet(strictOption);
    commandLine.suite = parser.isSet(suiteOption);
    commandLine.list = parser.isSet(listOption);
    commandLine.filter = parser.value(filterOption);
    commandLine.onlyFailed = parser.isSet(onlyFailedOption);
    commandLine.saveFailures = parser.value(saveFailuresOption);
    // A whole number in a range, or the line that refuses it.
    const auto number = [&](const QCommandLineOption& option, long long lowest, long long highest,
                            long long& into) {
        bool ok = false;
        into = parser.value(option).toLongLong(&ok);
        if (ok && into >= lowest && into <= highest) {
            return QString();
        }
        return "--" + option.names().first() + " '" + parser.value(option) +
               "' is not a whole number from " + QString::number(lowest) + " to " +
               QString::number(highest);
    };
    long long value = 0;
    // Each tuple holds an option, its range and its field, and the value is cast to int; each
    // upper bound is at most 2147483647, which fits. --timeout is checked even when not given,
    // because its default "10" must still reach timeoutSeconds.
    for (const auto& [option, lowest, highest, into] :
         {std::tuple{&timeoutOption, 1LL, 86400LL, &commandLine.timeoutSeconds},
          std::tuple{&jobsOption, 1LL, 256LL, &commandLine.jobs},
          std::tuple{&fuzzOption, 1LL, 10000000LL, &commandLine.fuzz},
          std::tuple{&stepOption, 1LL, 2147483647LL, &commandLine.step}}) {
        if (parser.isSet(*option) || option == &timeoutOption) {
            const QString problem = number(*option, lowest, highest, value);
            if (!problem.isEmpty()) {
                return refuse(problem);
            }
            *into = static_cast<int>(value);
        }
    }
    // Without --jobs, the number of cores is used, at least 1, because hardware_concurrency() may
    // answer 0.
    if (!parser.isSet(jobsOption)) {
        commandLine.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }
    // The seed is an unsigned 64-bit number with no further range. Its value is checked first, and
    // only then whether --fuzz was given.
    if (parser.isSet(seedOption)) {
        bool ok = false;
        commandLine.seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok) {
            return refuse("--seed '" + parser.value(seedOption) + "' is not a whole number");
        }
        if (!parser.isSet(fuzzOption)) {
            return refuse("--seed goes with --fuzz, which is not given");
        }
    }
    commandLine.trace = parser.isSet(traceOption);
    commandLine.traceFile = parser.value(traceFileOption);
    commandLine.watch = parser.isSet(watchOption);
    // An option given with an empty value, such as '--trace-file=', is refused; an option that was
    // not set is skipped even when its value is empty.
    for (const auto& [option, value] : {std::pair{&libraryOption, commandLine.library},
                                        std::pair{&screenshotOption, commandLine.screenshot},
                                        std::pair{&junitOption, commandLine.junit},
                                        std::pair{&reportJsonOption, commandLine.reportJson},
                                        std::pair{&saveFailuresOption, commandLine.saveFailures},
                                        std::pair{&languageOption, commandLine.language},
                                        std::pair{&traceFileOption, commandLine.traceFile}}) {
        if (parser.isSet(*option) && value.isEmpty()) {
            return refuse("--" + option->names().first() + " needs a value, not an empty one");
        }
    }
    // The code becomes part of a file name: nothing but a language code may
    // reach it.
    static const QRegularExpression languageCode("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})?$");
    // 'de' and 'pt_BR' match; anything with a slash or a dot does not, so no folder part can reach
    // the file name.
    if (!commandLine.language.isEmpty() && !languageCode.match(commandLine.language).hasMatch()) {
        return refuse("--lang '" + commandLine.language +
                      "' is not a language code (de, pt_BR, ...)");
    }
    // kDone together with a command line tells the caller to go on and run.
    return {commandLine, kDone};
}

}  // namespace devhost
