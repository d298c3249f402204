// SIGINT, SIGTERM and SIGHUP end a devhost run in order at any moment, also
// one held in a plug-in's modal dialog or in a write to a full pipe: status
// 0, nothing on stderr, the plug-in released, and nothing left in the
// temporary folder.

#include <csignal>

#include <QDir>
#include <QElapsedTimer>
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

// A scenario whose JSON output is larger than a pipe holds.
QString writeManyStreams(const QTemporaryDir& directory) {
    QByteArray streams;
    for (int i = 0; i < 3000; ++i) {
        streams += (i == 0 ? "" : ",") + QByteArray(R"({"kind": "video", "decoder": "d"})");
    }
    QFile file(directory.filePath("many.json"));
    file.open(QIODevice::WriteOnly);
    file.write(R"({"player": {"streams": [)" + streams + "]}}");
    return file.fileName();
}

struct StopCase {
    const char* name;
    // "$SLOW" stands for the slow scenario, "$MANY" for one with a large
    // output, "$DIR" for a folder, "$MODULES" for the hostile plug-ins'.
    QStringList arguments;
    int signal;
    bool pendingAtStart;
    int afterMs;
    bool stdoutUnread = false;  // a reader that never reads
    bool stdoutClosed = false;  // started with stdout closed
};

class StopSignals : public testing::TestWithParam<StopCase> {};

void expectAnOrderlyStop(const StopCase& c) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QDir(directory.path()).mkdir("tmp"));
    const QString slow = writeSlowScenario(directory);
    const QString many = writeManyStreams(directory);

    DevhostLaunch launch;
    for (QString argument : c.arguments) {
        launch.arguments << argument.replace("$SLOW", slow)
                                .replace("$MANY", many)
                                .replace("$DIR", directory.path())
                                .replace("$MODULES", FILEINFO_HOSTILE_MODULES);
    }
    launch.stdoutUnread = c.stdoutUnread;
    if (c.stdoutClosed) {
        launch.closedDescriptors = {1};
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
        StopCase{"during a slow scenario, with a window", {"$SLOW"}, SIGTERM, false, 1500},
        StopCase{
            "the terminal gone during a slow scenario", {"--json", "$SLOW"}, SIGHUP, false, 1500},
        StopCase{"the terminal gone at the start", {"--print"}, SIGHUP, true, 0},
        StopCase{"while a plug-in's modal dialog is open, printing",
                 {"--print", "--library", "$MODULES/libhostile_modal_module.so"},
                 SIGTERM,
                 false,
                 1500},
        StopCase{"while a plug-in's modal dialog is open, validating",
                 {"--validate", "$MANY", "--library", "$MODULES/libhostile_modal_module.so"},
                 SIGINT,
                 false,
                 1500},
        StopCase{"while writing to a full pipe", {"--json", "$MANY"}, SIGTERM, false, 1500, true}),
    testsupport::caseName<StopCase>);

// With the window up on the display: the event loop ends, the plug-in goes.
// Run under Xvfb by its own test too.
TEST(StopSignalsWithAWindow, EndTheRunInOrder) {
    expectAnOrderlyStop({"with the window up", {}, SIGTERM, false, 2000});
}

TEST(StopSignalsWithAWindow, EndARunHeldInAPluginsModalDialog) {
    expectAnOrderlyStop({"with the plug-in's modal dialog open",
                         {"--library", "$MODULES/libhostile_modal_module.so"},
                         SIGTERM,
                         false,
                         2000});
}

// With stdout closed, the plug-in's printing lands nowhere: the run goes on
// until it is stopped, rather than taking the line for a stop request.
TEST(StopSignalsWithAWindow, ARunWithStdoutClosedGoesOnUntilStopped) {
    QElapsedTimer timer;
    timer.start();
    expectAnOrderlyStop({"with stdout closed and a plug-in that prints",
                         {"--library", "$MODULES/libhostile_prints_module.so"},
                         SIGTERM,
                         false,
                         2000,
                         false,
                         true});
    EXPECT_GE(timer.elapsed(), 2000);
}

// A plug-in that ends the host's event loop with a status of its own: the
// run ends with the host's status for a plug-in that misbehaved, and says
// so, never with the plug-in's number.
TEST(StopSignalsWithAWindow, APluginCannotChooseTheExitStatus) {
    DevhostLaunch launch;
    launch.arguments =
        QStringList{"--library", FILEINFO_HOSTILE_MODULES "/libhostile_exit_module.so"};
    launch.timeoutMs = 20000;
    const DevhostRun run = testsupport::runDevhost(launch);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_EQ(run.errors.toStdString(),
              "devhost: the plug-in ended the host's event loop (with status 42)\n");
}
