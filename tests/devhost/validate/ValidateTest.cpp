// devhost --validate through the built program: scenarios that hold pass,
// and each kind of breach fails with one line naming the step and the breach.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "tests/support/DevhostRun.h"

using testsupport::DevhostRun;
using testsupport::runDevhost;

namespace {

const QString kWrongRow =
    QString(FILEINFO_TEST_SCENARIOS) + "/../fixtures/scenarios/wrong-row.json";

QString contractModule(const char* kind) {
    return QString(FILEINFO_CONTRACT_MODULES) + "/libcontract_" + kind + "_module.so";
}

// Follows the playback messages, then the user closes the window.
QString writeScenario(const QTemporaryDir& folder) {
    const QString path = folder.filePath("follow.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"player": {"videoRenderer": "V", "audioRenderer": "A", "streams": []},
                   "messages": ["Playback.Playing.New", "Playback.Stopped",
                                {"action": "closeWindow", "expect": {"visible": false}}]})");
    return path;
}

struct BreachCase {
    const char* module;
    int status;
    QStringList lines;  // the FAIL lines, in order
};

class ValidateBreach : public testing::TestWithParam<BreachCase> {};

}  // namespace

TEST(Validate, TheProjectsOwnScenariosPass) {
    const DevhostRun run = runDevhost({"--validate", FILEINFO_TEST_SCENARIOS});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_FALSE(run.output.contains("FAIL"));
    EXPECT_TRUE(run.output.endsWith(" passed, 0 failed\n"));
    EXPECT_TRUE(run.errors.isEmpty());
}

TEST(Validate, AWrongRowFailsWithItsStepAndBothTexts) {
    const DevhostRun run = runDevhost({"--validate", kWrongRow});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output,
              "FAIL wrong-row: step 2 \"Playback.Stopped\": videoRender: expected \"VR\", got "
              "\"Other\"\n"
              "0 passed, 1 failed\n");
    EXPECT_TRUE(run.errors.isEmpty());
}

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
    expected << (c.lines.isEmpty() ? "PASS follow" : QString()) << "";
    expected.removeAll(QString());
    QStringList shown = run.output.split('\n', Qt::SkipEmptyParts);
    shown.removeLast();  // the closing line
    EXPECT_EQ(shown, expected.isEmpty() ? QStringList() : expected);
    EXPECT_TRUE(
        run.output.endsWith(c.lines.isEmpty() ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n"));
}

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

TEST(Validate, WritesAJUnitReportWithTheRightCounts) {
    QTemporaryDir folder;
    const QString report = folder.filePath("report.xml");
    const DevhostRun run =
        runDevhost({"--validate", FILEINFO_TEST_SCENARIOS, kWrongRow, "--junit", report});
    EXPECT_EQ(run.exitCode, 1);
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
    EXPECT_EQ(failureText,
              "step 2 \"Playback.Stopped\": videoRender: expected \"VR\", got \"Other\"");
}

namespace {

struct RefusedCase {
    const char* name;
    QStringList arguments;
    const char* says;
};

class ValidateRefuses : public testing::TestWithParam<RefusedCase> {};

}  // namespace

TEST_P(ValidateRefuses, WithOneLineAndStatusTwo) {
    const RefusedCase& c = GetParam();
    const DevhostRun run = runDevhost(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errorLines(), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty()) << "nothing runs on bad input";
}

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
