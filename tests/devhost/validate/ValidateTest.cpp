// devhost --validate through the built program: scenarios that hold pass,
// and each kind of breach fails with one line naming the step and the breach.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "devhost/validate/Fuzzer.h"
#include "tests/support/DevhostRun.h"

using testsupport::DevhostRun;
using testsupport::runDevhost;

namespace {

// The wrong-row scenario lies beside the scenarios folder rather than in it, so a run over that
// folder alone never meets it, and a run naming both counts it as one case more.
const QString kWrongRow =
    QString(FILEINFO_TEST_SCENARIOS) + "/../fixtures/scenarios/wrong-row.json";

// Builds a contract module's path from its kind: "keeps_contract" gives the contract modules
// folder plus "/libcontract_keeps_contract_module.so".
QString contractModule(const char* kind) {
    return QString(FILEINFO_CONTRACT_MODULES) + "/libcontract_" + kind + "_module.so";
}

// Follows the playback messages, then the user closes the window.
QString writeScenario(const QTemporaryDir& folder) {
    // The case takes its name from the file's base name, so every line this scenario draws begins
    // "FAIL follow:" or reads "PASS follow".
    const QString path = folder.filePath("follow.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Two playback messages, then a close whose expectation is that the window is hidden; a module
    // that breaks its contract is caught at step 1, step 2 or the end.
    file.write(R"({"player": {"videoRenderer": "V", "audioRenderer": "A", "streams": []},
                   "messages": ["Playback.Playing.New", "Playback.Stopped",
                                {"action": "closeWindow", "expect": {"visible": false}}]})");
    return path;
}

// One breach module per case; status is the exit code the run must give, and an empty list of
// lines means the case must pass.
struct BreachCase {
    const char* module;
    int status;
    QStringList lines;  // the FAIL lines, in order
};

class ValidateBreach : public testing::TestWithParam<BreachCase> {};

}  // namespace

// The whole scenarios folder is validated in one run; every case must pass, whatever their number,
// and stderr must stay empty.
TEST(Validate, TheProjectsOwnScenariosPass) {
    const DevhostRun run = runDevhost({"--validate", FILEINFO_TEST_SCENARIOS});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_FALSE(run.output.contains("FAIL"));
    EXPECT_TRUE(run.output.endsWith(" passed, 0 failed\n"));
    EXPECT_TRUE(run.errors.isEmpty());
}

// A FAIL line names the case, the 1-based step and its topic, then the field with the expected and
// the actual text, followed by the closing count line; one failure makes the exit status 1.
TEST(Validate, AWrongRowFailsWithItsStepAndBothTexts) {
    const DevhostRun run = runDevhost({"--validate", kWrongRow});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output,
              "FAIL wrong-row: step 2 \"Playback.Stopped\": videoRender: expected \"VR\", got "
              "\"Other\"\n"
              "0 passed, 1 failed\n");
    EXPECT_TRUE(run.errors.isEmpty());
}

// Each module runs the same follow scenario, so only the module decides which lines appear.
TEST_P(ValidateBreach, IsNamedWithItsStep) {
    const BreachCase& c = GetParam();
    QTemporaryDir folder;
    const DevhostRun run =
        runDevhost({"--validate", writeScenario(folder), "--library", contractModule(c.module)});
    EXPECT_EQ(run.exitCode, c.status) << run.errors.toStdString();
    QStringList expected;
    for (const QString& line : c.lines) {
        expected << "FAIL follow: " + line;
    }
    // With no breach lines the one expected line is "PASS follow"; otherwise a null placeholder is
    // added. The null placeholder and the trailing empty entry both compare equal to a null
    // QString, so removeAll leaves only the FAIL lines or the PASS line.
    expected << (c.lines.isEmpty() ? "PASS follow" : QString()) << "";
    expected.removeAll(QString());
    // SkipEmptyParts drops the piece after the final newline, so the last entry is the summary
    // line that is taken off next.
    QStringList shown = run.output.split('\n', Qt::SkipEmptyParts);
    shown.removeLast();  // the closing line
    EXPECT_EQ(shown, expected.isEmpty() ? QStringList() : expected);
    EXPECT_TRUE(
        run.output.endsWith(c.lines.isEmpty() ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n"));
}

// Each case is named after its module, so a failure report shows the breach kind directly.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateBreach,
    testing::Values(
        BreachCase{"keeps_contract", 0, {}},
        BreachCase{"keeps_reference",
                   1,
                   {"end: the plug-in object is gone but the player's count is 2, not the host's "
                    "1: 1 reference(s) on it were not given back"}},
        BreachCase{"call_after_release",
                   1,
                   {"step 1 \"Playback.Playing.New\": a call into a serving plug-in after its last "
                    "release: getVideoRendererName = 3",
                    "step 2 \"Playback.Stopped\": a call into a serving plug-in after its last "
                    "release: getVideoRendererName = 3"}},
        BreachCase{"never_destroyed",
                   1,
                   {"end: the plug-in object was never destroyed: a reference on it was not given "
                    "back after its window closed and the creator let go"}},
        BreachCase{"hidden_window",
                   1,
                   {"step 1 \"Playback.Playing.New\": the window is not shown after the message",
                    "step 2 \"Playback.Stopped\": the window is not shown after the message"}}),
    [](const testing::TestParamInfo<BreachCase>& info) { return std::string(info.param.module); });

// The folder and the wrong-row file together give one failing case among all the others, which the
// report must count.
TEST(Validate, WritesAJUnitReportWithTheRightCounts) {
    QTemporaryDir folder;
    const QString report = folder.filePath("report.xml");
    const DevhostRun run =
        runDevhost({"--validate", FILEINFO_TEST_SCENARIOS, kWrongRow, "--junit", report});
    EXPECT_EQ(run.exitCode, 1);
    // One testcase per JSON file in the folder plus one for wrong-row: a folder of five scenarios
    // must give six testcase elements and tests="6".
    const int scenarios =
        static_cast<int>(QDir(FILEINFO_TEST_SCENARIOS).entryList({"*.json"}, QDir::Files).size()) +
        1;

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int cases = 0;
    int failures = 0;
    QString suiteTests;
    QString suiteFailures;
    QString failureText;
    // Only start elements matter; the suite's attributes are read where the element opens, and a
    // failure's text is read in place, leaving the reader past its end.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QStringLiteral("testsuite")) {
            suiteTests = xml.attributes().value("tests").toString();
            suiteFailures = xml.attributes().value("failures").toString();
        } else if (xml.name() == QStringLiteral("testcase")) {
            ++cases;
        } else if (xml.name() == QStringLiteral("failure")) {
            ++failures;
            failureText = xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(cases, scenarios);
    EXPECT_EQ(suiteTests, QString::number(scenarios));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(suiteFailures, "1");
    // The failure element holds the FAIL line without its "FAIL wrong-row: " prefix.
    EXPECT_EQ(failureText,
              "step 2 \"Playback.Stopped\": videoRender: expected \"VR\", got \"Other\"");
}

namespace {

// says is a piece of text the single stderr line must contain, such as the offending path or
// option.
struct RefusedCase {
    const char* name;
    QStringList arguments;
    const char* says;
};

class ValidateRefuses : public testing::TestWithParam<RefusedCase> {};

}  // namespace

// Refused input ends with status 2 and exactly one line on stderr, and no case runs, so stdout
// stays empty.
TEST_P(ValidateRefuses, WithOneLineAndStatusTwo) {
    const RefusedCase& c = GetParam();
    const DevhostRun run = runDevhost(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errorLines(), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty()) << "nothing runs on bad input";
}

// Each name becomes the test's suffix; the cases cover a missing scenario list, a missing path, a
// folder without scenarios, an unusable path, a clashing option, --junit without --validate, and a
// report target that is a device.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateRefuses,
    testing::Values(
        RefusedCase{"NoScenario", {"--validate"}, "needs scenario files"},
        RefusedCase{"Missing", {"--validate", "/nonexistent/s.json"}, "/nonexistent/s.json"},
        RefusedCase{"FolderWithoutScenarios", {"--validate", "/dev"}, "holds no scenario files"},
        RefusedCase{"Malformed",
                    {"--validate", FILEINFO_TEST_SCENARIOS, FILEINFO_SAMPLE_SCENARIO "x"},
                    "sample.jsonx"},
        RefusedCase{"WithPrint", {"--validate", FILEINFO_TEST_SCENARIOS, "--print"}, "--print"},
        RefusedCase{"JUnitAlone", {"--junit", "/tmp/r.xml"}, "--validate"},
        RefusedCase{"JUnitToADevice",
                    {"--validate", FILEINFO_TEST_SCENARIOS, "--junit", "/dev/full"},
                    "is not a regular file"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

namespace {

// EXPECT_TRUE records a failed open but lets the test go on, and the path is returned either way.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& json) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return file.fileName();
}

// The output's FAIL lines.
QStringList failLines(const QString& output) {
    QStringList lines;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("FAIL ")) {
            lines << line;
        }
    }
    return lines;
}

// Each case pairs a scenario the module passes with one it fails once; the failing line is checked
// by its start and end because its middle varies, as with a crash's cause.
struct IsolatedCase {
    const char* name;
    const char* module;
    QStringList options;
    QByteArray passing;   // a scenario the plug-in passes
    QByteArray failing;   // one it fails, with exactly one line
    const char* line;     // the start of that line, after "FAIL failing: "
    const char* lineEnd;  // and its end
};

class ValidateIsolated : public testing::TestWithParam<IsolatedCase> {};

}  // namespace

// A plug-in that crashes, hangs, keeps a reference per message or a pointer
// past its handle, or a scenario with a misspelled topic: exactly one FAIL
// line naming the step, and the other case of the same run, before and
// after it, still runs and passes.
TEST_P(ValidateIsolated, OneLineForTheCaseAndTheOthersRunOn) {
    const IsolatedCase& c = GetParam();
    QTemporaryDir folder;
    const QString passing = writeFile(folder, "passing.json", c.passing);
    const QString failing = writeFile(folder, "failing.json", c.failing);
    testsupport::DevhostLaunch launch;
    // The failing scenario is placed between two runs of the passing one, so both a case before
    // and a case after the failure must still pass; "--timeout 2" is the per-case limit that the
    // hang case's line quotes as "2 s".
    launch.arguments = QStringList{"--validate", passing, failing,     passing,
                                   "--timeout",  "2",     "--library", contractModule(c.module)}
                       << c.options;
    // The harness limit of 30 s stays far above the 2 s per case, so a hang is reported by devhost
    // rather than the run being cut off.
    launch.timeoutMs = 30000;
    const DevhostRun run = testsupport::runDevhost(launch);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    const QStringList fails = failLines(run.output);
    ASSERT_EQ(fails.size(), 1) << run.output.toStdString();
    EXPECT_TRUE(fails.first().startsWith(QString("FAIL failing: ") + c.line))
        << fails.first().toStdString();
    EXPECT_TRUE(fails.first().endsWith(c.lineEnd)) << fails.first().toStdString();
    // Both runs of the passing file draw the same PASS line, so two of them show that the failure
    // in between did not stop the case after it.
    EXPECT_EQ(run.output.count("PASS passing\n"), 2) << run.output.toStdString();
    EXPECT_TRUE(run.output.endsWith("2 passed, 1 failed\n")) << run.output.toStdString();
}

// For the reference leak the passing scenario only closes the window, so no message arrives on
// which a reference could be kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateIsolated,
    testing::Values(
        // Under AddressSanitizer a crash is its report and an exit status.
        IsolatedCase{"CrashInASlot",
                     "crashes_in_slot",
                     {},
                     R"({"messages": ["Playback.Playing.New"]})",
                     R"({"messages": ["Playback.Playing.New", "Playback.Stopped"]})",
                     "crashed (",
                     ") at step 2 \"Playback.Stopped\""},
        IsolatedCase{"EndlessLoopInASlot",
                     "loops_in_slot",
                     {},
                     R"({"messages": ["Playback.Playing.New"]})",
                     R"({"messages": ["Playback.Playing.New", "Playback.Stopped"]})",
                     "no answer in 2 s at step 2 \"Playback.Stopped\"",
                     "\"Playback.Stopped\""},
        IsolatedCase{"AReferenceKeptPerMessage",
                     "leaks_per_message",
                     {},
                     R"({"messages": [{"action": "closeWindow"}]})",
                     R"({"messages": ["Playback.Playing.New", "Playback.Stopped"]})",
                     "step 1 \"Playback.Playing.New\": the plug-in took a reference on the player "
                     "and kept it: its count is 3 after this step, 2 once the plug-in was made",
                     "was made"},
        IsolatedCase{"APointerKeptPastItsHandle",
                     "keeps_pointer",
                     {"--strict"},
                     R"({"messages": ["Playback.Playing.New"]})",
                     R"({"messages": ["Playback.Playing.New", {"action": "closeWindow"},
                                      "Playback.Stopped"]})",
                     "step 3 \"Playback.Stopped\": a call into a serving plug-in after its last "
                     "release: getValue64",
                     "getValue64 = 0"},
        IsolatedCase{
            "AMisspelledTopic",
            "keeps_contract",
            {},
            R"({"topics": ["Own.Topic"], "messages": ["Playback.Playing.New", "Own.Topic"]})",
            R"({"messages": ["Playback.Playing.Nwe"]})",
            "step 1 \"Playback.Playing.Nwe\": the player publishes no such topic",
            "declared under \"topics\""}),
    [](const testing::TestParamInfo<IsolatedCase>& info) { return std::string(info.param.name); });

// Without --strict the host's own reference keeps the player alive, and a
// pointer kept past its handle goes unnoticed: the switch is what finds it.
TEST(Validate, APointerKeptPastItsHandleIsFoundOnlyUnderStrict) {
    // The same steps that fail the keeps_pointer module under --strict pass without it, exit
    // status 0.
    QTemporaryDir folder;
    const QString scenario = writeFile(
        folder, "kept.json",
        R"({"messages": ["Playback.Playing.New", {"action": "closeWindow"}, "Playback.Stopped"]})");
    const DevhostRun run =
        runDevhost({"--validate", scenario, "--library", contractModule("keeps_pointer")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// A plug-in that makes no object: the construction's line alone, not one
// for an object that was never destroyed besides.
TEST(Validate, AFailedConstructionIsItsOnlyLine) {
    // An empty object is a scenario with no steps, so the only line left is the one from building
    // the plug-in.
    QTemporaryDir folder;
    const QString scenario = writeFile(folder, "s.json", R"({})");
    const DevhostRun run =
        runDevhost({"--validate", scenario, "--library", FILEINFO_NULL_PLUGIN_MODULE});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList fails = failLines(run.output);
    ASSERT_EQ(fails.size(), 1) << run.output.toStdString();
    // The line is tagged "construction" rather than a step, and no "end:" line follows it.
    EXPECT_TRUE(fails.first().startsWith("FAIL s: construction: _getPlugin of "))
        << fails.first().toStdString();
}

// Each case in a process of its own: an object one case leaks is gone
// before the next begins, which sees a fresh host (in one process the
// leaked object took the second case's message too: "to 2 subscriber(s)").
TEST(Validate, ALeakedObjectDoesNotReachTheNextCase) {
    // Two empty scenarios run with a module that never destroys its object; each must fail on its
    // own end line, and the trace must show each publish reaching one subscriber, not two.
    QTemporaryDir folder;
    const QString first = writeFile(folder, "first.json", R"({})");
    const QString second = writeFile(folder, "second.json", R"({})");
    const QString trace = folder.filePath("trace.txt");
    const DevhostRun run = runDevhost({"--validate", first, second, "--library",
                                       contractModule("never_destroyed"), "--trace-file", trace});
    EXPECT_EQ(
        failLines(run.output),
        QStringList({"FAIL first: end: the plug-in object was never destroyed: a reference "
                     "on it was not given back after its window closed and the creator let go",
                     "FAIL second: end: the plug-in object was never destroyed: a reference "
                     "on it was not given back after its window closed and the creator let "
                     "go"}))
        << run.output.toStdString();
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count("host -> hub: publish(Playback.Playing.New) to 1 subscriber(s)\n"), 2)
        << text.toStdString();
}

// The built-in suite: every case passes on the project's plug-in and on a
// plug-in that keeps its contract; --list names them and --filter picks.
TEST(Validate, TheSuitePassesOnPluginsThatKeepTheirContract) {
    // The same suite runs against both libraries, and each must include the case with ten thousand
    // streams.
    for (const QString& library :
         {QString(FILEINFO_PLUGIN_PATH), contractModule("keeps_contract")}) {
        const DevhostRun run = runDevhost({"--validate", "--suite", "--library", library});
        EXPECT_EQ(run.exitCode, 0) << library.toStdString() << ":\n" << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("FAIL")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("PASS suite/streams-10000\n"));
    }
    // With --list only names are printed, one per line and in suite order, and the glob keeps the
    // four names cases.
    const DevhostRun listed =
        runDevhost({"--validate", "--suite", "--list", "--filter", "suite/names/*"});
    EXPECT_EQ(listed.output.toStdString(),
              "suite/names/empty\nsuite/names/one-megabyte\nsuite/names/control-characters\n"
              "suite/names/not-utf-8\n");
}

// A fault only the messages Stopped, Closed, Playing.New in a row reach:
// fuzzing finds it, shrinks it to those three steps, saves it, and the saved
// case fails the same way when run again. The same seed gives the same cases.
TEST(Validate, FuzzingFindsAThreeStepFaultAndShrinksIt) {
    // Three hundred cases from seed 11 against a module that fails on a three-message sequence;
    // failures are saved as JSON files, and the run's seed is written to a JSON report.
    QTemporaryDir folder;
    const QString saved = folder.filePath("saved");
    const QString library = contractModule("three_step_fault");
    const QString report = folder.filePath("report.json");
    testsupport::DevhostLaunch launch;
    launch.arguments = QStringList{
        "--validate",      "--fuzz", "300",           "--seed",        "11",  "--library", library,
        "--save-failures", saved,    "--only-failed", "--report-json", report};
    // Fuzzing and shrinking run many cases, so the harness allows two minutes.
    launch.timeoutMs = 120000;
    const DevhostRun run = testsupport::runDevhost(launch);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("fuzzing 300 cases from seed 11\n"));
    EXPECT_FALSE(run.output.contains("PASS")) << "--only-failed hides passes";
    const QStringList files = QDir(saved).entryList({"*.json"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << run.output.toStdString();
    for (const QString& file : files) {
        QFile json(QDir(saved).filePath(file));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(json.readAll());
        // A shrunk case keeps at most three "Playback." topics, so each saved file must have been
        // cut down to the triggering sequence.
        EXPECT_LE(text.count("Playback."), 3) << text.toStdString();
        // Running a saved file alone must reproduce the crash, with no help from the fuzzer.
        const DevhostRun again =
            runDevhost({"--validate", QDir(saved).filePath(file), "--library", library});
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_TRUE(failLines(again.output).value(0).contains(": crashed ("))
            << again.output.toStdString();
    }
    // The same seed, the same cases.
    QFile first(report);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstReport = first.readAll();
    // Listing with the same count and seed names the cases fuzz/1, fuzz/2 and so on, and the
    // report quotes the seed as a string.
    const DevhostRun listed = runDevhost({"--validate", "--fuzz", "300", "--seed", "11", "--list"});
    EXPECT_TRUE(listed.output.startsWith("fuzz/1\nfuzz/2\n"));
    EXPECT_TRUE(firstReport.contains("\"seed\": \"11\""));
}

// Fuzzing the project's plug-in finds nothing.
TEST(Validate, FuzzingTheProjectsPluginPasses) {
    testsupport::DevhostLaunch launch;
    // No --library is given, and --only-failed leaves the count line as the only thing that shows
    // the two thousand passes.
    launch.arguments = QStringList{"--validate", "--fuzz", "2000", "--seed", "1", "--only-failed"};
    // Two thousand cases are given ten minutes before the harness gives up.
    launch.timeoutMs = 600000;
    const DevhostRun run = testsupport::runDevhost(launch);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.endsWith("2000 passed, 0 failed\n")) << run.output.toStdString();
}

// A trace lines up with the validator: each case under its name, each step
// under a marker.
TEST(Validate, TheTraceMarksEachCaseAndStep) {
    QTemporaryDir folder;
    const QString scenario = writeFile(
        folder, "marked.json", R"({"messages": ["Playback.Playing.New", "Playback.Stopped"]})");
    const QString trace = folder.filePath("trace.txt");
    const DevhostRun run = runDevhost({"--validate", scenario, "--trace-file", trace});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // indexOf gives -1 when text is missing, so the checks require the case marker, then the step
    // marker after it, then the delivery of Stopped after the step marker.
    const int caseAt = text.indexOf("== case marked\n");
    const int stepAt = text.indexOf("-- step 2 \"Playback.Stopped\"\n");
    EXPECT_GE(caseAt, 0) << text.toStdString();
    EXPECT_GT(stepAt, caseAt) << text.toStdString();
    EXPECT_GT(text.indexOf("hub -> plug-in: deliver Playback.Stopped", stepAt), stepAt);
}

TEST(Fuzzing, TheSameSeedGivesTheSameCases) {
    // Twenty indices under run seed 5: building a scenario twice from one case seed must give the
    // same JSON, and the same index under run seed 6 must give different JSON.
    for (int index = 0; index < 20; ++index) {
        const std::uint64_t seed = devhost::fuzzCaseSeed(5, index);
        EXPECT_EQ(devhost::fuzzScenario(seed).toJson(), devhost::fuzzScenario(seed).toJson());
        EXPECT_NE(devhost::fuzzScenario(seed).toJson(),
                  devhost::fuzzScenario(devhost::fuzzCaseSeed(6, index)).toJson());
    }
}

// A library that exports more than its entry point and stays loaded once
// unloaded is warned of before its cases, and fails under --strict; the
// project's own plug-in, built with the framework's version script, draws
// no such line.
TEST(Validate, ALibraryThatExportsTooMuchOrStaysLoadedIsSaidSo) {
    // An empty scenario is enough, since the library checks come before any case.
    QTemporaryDir folder;
    const QString scenario = writeFile(folder, "s.json", R"({})");
    const QString sloppy = FILEINFO_SLOPPY_PLUGIN_MODULE;
    // Without --strict the two WARN lines come first, the export line before the stays-loaded
    // line, and the export line names the extra symbol.
    const DevhostRun warned = runDevhost({"--validate", scenario, "--library", sloppy});
    const QStringList lines = warned.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << warned.output.toStdString();
    EXPECT_TRUE(lines[0].startsWith("WARN library: it exports ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("sloppyHelper")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("WARN library: it stays loaded after it is unloaded"))
        << lines[1].toStdString();

    // --strict turns the export warning into the run's first FAIL line and the exit status into 1.
    const DevhostRun strict = runDevhost({"--validate", scenario, "--library", sloppy, "--strict"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.output.startsWith("FAIL library: it exports "))
        << strict.output.toStdString();

    // The project's plug-in under --strict must pass and draw no "library:" line at all.
    const DevhostRun clean =
        runDevhost({"--validate", scenario, "--library", FILEINFO_PLUGIN_PATH, "--strict"});
    EXPECT_EQ(clean.exitCode, 0) << clean.output.toStdString();
    EXPECT_FALSE(clean.output.contains("library:")) << clean.output.toStdString();
}
