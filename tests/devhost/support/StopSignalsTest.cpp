// SIGINT and SIGTERM end a devhost run in order at any moment: status 0,
// nothing on stderr, the plug-in released, and nothing left in the
// temporary folder.

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/CaseName.h"
#include "tests/support/DevhostRun.h"

using testsupport::DevhostLaunch;
using testsupport::DevhostRun;

namespace {

// A scenario that takes the host several seconds to play: on each of its
// messages the player's streams change and the plug-in refreshes its window.
QString writeSlowScenario(const QTemporaryDir& directory) {
    QByteArray json = R"({"messages": [)";
    for (int i = 0; i < 40000; ++i) {
        json += i == 0 ? "" : ",";
        json += R"({"topic": "Playback.Playing.New", "player": {"streams": [)"
                R"({"kind": "video", "fourCC": "XVID", "decoder": "v)" +
                QByteArray::number(i) + R"("}, {"kind": "audio", "formatTag": 85}]}})";
    }
    json += "]}";
    QFile file(directory.filePath("slow.json"));
    file.open(QIODevice::WriteOnly);
    file.write(json);
    return file.fileName();
}

struct StopCase {
    const char* name;
    QStringList arguments;  // "$SLOW" stands for the slow scenario, "$DIR" for a folder
    int signal;
    bool pendingAtStart;
    int afterMs;
};

class StopSignals : public testing::TestWithParam<StopCase> {};

void expectAnOrderlyStop(const StopCase& c) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QDir(directory.path()).mkdir("tmp"));
    const QString slow = writeSlowScenario(directory);

    DevhostLaunch launch;
    for (QString argument : c.arguments) {
        launch.arguments << argument.replace("$SLOW", slow).replace("$DIR", directory.path());
    }
    launch.environment << "TMPDIR=" + directory.filePath("tmp");
    launch.stopSignal = c.signal;
    launch.signalPendingAtStart = c.pendingAtStart;
    launch.signalAfterMs = c.afterMs;
    launch.timeoutMs = 20000;
    const DevhostRun run = testsupport::runDevhost(launch);

    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(run.killedBy, 0) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.errors.toStdString();
    EXPECT_EQ(run.errors.toStdString(), "") << c.name;
    // Stopped before the output was written.
    EXPECT_EQ(run.output.toStdString(), "") << c.name;
    EXPECT_FALSE(QFile::exists(directory.filePath("window.png"))) << c.name;
    EXPECT_EQ(QDir(directory.filePath("tmp"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << c.name;
}

}  // namespace

TEST_P(StopSignals, EndTheRunInOrder) {
    expectAnOrderlyStop(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopSignals,
    testing::Values(
        StopCase{"at the start, printing the built-in sample", {"--print"}, SIGTERM, true, 0},
        StopCase{"at the start, as JSON", {"--json"}, SIGINT, true, 0},
        StopCase{"at the start, with a screenshot",
                 {"--screenshot", "$DIR/window.png"},
                 SIGTERM,
                 true,
                 0},
        StopCase{"at the start, with a window", {}, SIGINT, true, 0},
        StopCase{"at the start of a slow scenario", {"--print", "$SLOW"}, SIGINT, true, 0},
        StopCase{"during a slow scenario, printing", {"--print", "$SLOW"}, SIGINT, false, 1500},
        StopCase{"during a slow scenario, as JSON", {"--json", "$SLOW"}, SIGTERM, false, 1500},
        StopCase{"during a slow scenario, with a screenshot",
                 {"--screenshot", "$DIR/window.png", "$SLOW"},
                 SIGTERM,
                 false,
                 1500},
        StopCase{"during a slow scenario, with a window", {"$SLOW"}, SIGTERM, false, 1500}),
    testsupport::caseName<StopCase>);

// With the window up on the display: the event loop ends, the plug-in goes.
// Run under Xvfb by its own test too.
TEST(StopSignalsWithAWindow, EndTheRunInOrder) {
    expectAnOrderlyStop({"with the window up", {}, SIGTERM, false, 2000});
}
