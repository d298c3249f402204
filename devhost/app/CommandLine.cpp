#include "devhost/app/CommandLine.h"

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
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(
        "source",
        "A media file or a scenario file. Without one, the built-in sample is played; the "
        "player window plays several one after another.",
        "[source...]");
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
    parser.addOptions({libraryOption, printOption, jsonOption, screenshotOption, languageOption,
                       validateOption, junitOption, traceOption, traceFileOption, watchOption});

    const auto refuse = [](const QString& message) {
        return ParsedCommandLine{std::nullopt,
                                 reportError(kBadInput, message + " (devhost --help shows usage)")};
    };
    // Every byte of every argument kept: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << decodeFileName(QByteArray(argv[i]));
    }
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
    if (parser.isSet(validateOption)) {
        if (sources.isEmpty()) {
            return refuse("--validate needs scenario files or folders to check");
        }
        if (parser.isSet(printOption) || parser.isSet(jsonOption) ||
            parser.isSet(screenshotOption)) {
            return refuse(
                "--validate writes its own results: not with --print, --json or "
                "--screenshot");
        }
    } else if (parser.isSet(junitOption)) {
        return refuse("--junit writes the results of --validate, which is not given");
    }
    const bool writesOutput =
        parser.isSet(printOption) || parser.isSet(jsonOption) || parser.isSet(screenshotOption);
    if (sources.size() > 1 && writesOutput) {
        return refuse("--print, --json and --screenshot take one source at most, not " +
                      QString::number(sources.size()));
    }
    if (parser.isSet(printOption) && parser.isSet(jsonOption)) {
        return refuse("--print and --json cannot be used together: choose one output on stdout");
    }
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
        commandLine.scenarios = sources;
        commandLine.source.clear();
        commandLine.sources.clear();
        if (sources.contains(QString())) {
            return refuse("a scenario is an empty name");
        }
    }
    commandLine.junit = parser.value(junitOption);
    commandLine.trace = parser.isSet(traceOption);
    commandLine.traceFile = parser.value(traceFileOption);
    commandLine.watch = parser.isSet(watchOption);
    for (const auto& [option, value] : {std::pair{&libraryOption, commandLine.library},
                                        std::pair{&screenshotOption, commandLine.screenshot},
                                        std::pair{&junitOption, commandLine.junit},
                                        std::pair{&languageOption, commandLine.language},
                                        std::pair{&traceFileOption, commandLine.traceFile}}) {
        if (parser.isSet(*option) && value.isEmpty()) {
            return refuse("--" + option->names().first() + " needs a value, not an empty one");
        }
    }
    // The code becomes part of a file name: nothing but a language code may
    // reach it.
    static const QRegularExpression languageCode("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})?$");
    if (!commandLine.language.isEmpty() && !languageCode.match(commandLine.language).hasMatch()) {
        return refuse("--lang '" + commandLine.language +
                      "' is not a language code (de, pt_BR, ...)");
    }
    return {commandLine, kDone};
}

}  // namespace devhost
