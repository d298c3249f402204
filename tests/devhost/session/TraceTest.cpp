// The trace of the devhost program: every call between the plug-in and the
// host, one line each, in order.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/TraceLog.h"
#include "host/PubSubHub.h"
#include "tests/support/DevhostRun.h"

using testsupport::DevhostRun;
using testsupport::runDevhost;

namespace {

const char* const kPlaybackServices = "com.zorv.vantrel.pluginInterface.PlaybackServices";
const char* const kAdvancedPlayback = "com.zorv.playback.interface.AdvancedPlayback";
const char* const kBasicPlayback = "com.zorv.playback.interface.BasicPlayback";
const char* const kMenu = "com.zorv.vantrel.pluginInterface.Menu";
// The counts inside a delivery: the player's three references (the host's
// and one for each handle) and the plug-in object's two (the creator's and
// the window's).
const QString kSteady = " (player count 3, plug-in count 2)";

// The built-in sample's whole run, as the host sees it.
QStringList sampleTrace() {
    const QString subscription =
        "plug-in -> hub: listenForMessage(%1, Vantrel::FileInfoPlugin::showFileInfo()) = taken";
    return {
        // The host starts its player, then makes the plug-in through the
        // context; making it, the plug-in acquires the player twice.
        QString("host -> context: createPlugin(%1, %2, %3) = 0 (player count 1)")
            .arg(kPlaybackServices, kAdvancedPlayback, kBasicPlayback),
        "plug-in -> player: getPluginInfo (player count 1)",
        "plug-in -> player: retain = 2 (player count 2)",
        QString("plug-in -> player: queryInterface(%1) = 0 (player count 2)")
            .arg(kPlaybackServices),
        "plug-in -> player: getPluginInfo (player count 2)",
        "plug-in -> player: retain = 3 (player count 3)",
        QString("plug-in -> player: queryInterface(%1) = 0 (player count 3)")
            .arg(kAdvancedPlayback),
        subscription.arg("Playback.Playing.New"),
        subscription.arg("Playback.Stopped"),
        subscription.arg("Playback.Closed"),
        "host -> library: _getPlugin = a plug-in object (plug-in count 2)",
        QString("host -> context: createPlugin(%1) = 0 (plug-in count 2)").arg(kMenu),
        QString("host -> plug-in: queryInterface(%1) = 0 (plug-in count 2)").arg(kMenu),
        "host -> plug-in: getWidget = the window \"Video Information\" (plug-in count 2)",
        // One refresh: the calls the refresh makes and nothing else. The
        // player stays at the host's reference and the two handles', the
        // plug-in object at the creator's and the window's.
        "host -> hub: publish(Playback.Playing.New) to 1 subscriber(s)",
        "hub -> plug-in: deliver Playback.Playing.New to Vantrel::FileInfoPlugin::showFileInfo()",
        "plug-in -> player: getValue64 = 1" + kSteady,
        QString("plug-in -> player: queryInterface(%1) = 0").arg(kBasicPlayback) + kSteady,
        "plug-in -> player: getVideoRendererName = \"Devhost Video Output\"" + kSteady,
        "plug-in -> player: getStreams = [0]" + kSteady,
        "plug-in -> player: getVideoFourCC(0) = \"XVID\"" + kSteady,
        "plug-in -> player: getVideoDecoderName(0) = \"MPEG-4 part 2\"" + kSteady,
        "plug-in -> player: getAudioRendererName = \"Devhost Audio Output\"" + kSteady,
        "plug-in -> player: getStreams = [1]" + kSteady,
        "plug-in -> player: getAudioFormatTag(1) = 85" + kSteady,
        "plug-in -> player: getAudioDecoderName(1) = \"MP3 (MPEG audio layer 3)\"" + kSteady,
        // Closed, the window gives its handles back, and the object goes.
        "plug-in -> player: release = 2 (player count 2)",
        "plug-in -> player: release = 1 (player count 1)",
        "plug-in -> context: pluginAboutToBeDeleted (plug-in count 0)",
        "plug-in -> context: pluginDeleted",
        "host -> plug-in: release = 0 (plug-in count 0)",
        "host -> player: release = 0 (player count 0)",
        "player -> context: pluginAboutToBeDeleted (player count 0)",
        "player -> context: pluginDeleted",
    };
}

QStringList linesOf(const QString& text) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes) {
    QFile file(directory.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

}  // namespace

TEST(DevhostTrace, ShowsTheBuiltInSamplesCallsInOrder) {
    const DevhostRun run = runDevhost({"--print", "--trace"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("Video Render: Devhost Video Output\n"))
        << "the trace leaves stdout to the rows";
    const QStringList expected = sampleTrace();
    const QStringList traced = linesOf(run.errors);
    for (int i = 0; i < std::max(expected.size(), traced.size()); ++i) {
        ASSERT_EQ(traced.value(i).toStdString(), expected.value(i).toStdString())
            << "line " << i + 1;
    }
}

TEST(DevhostTrace, GoesToAFileWhenNamed) {
    QTemporaryDir directory;
    const QString file = directory.filePath("trace.txt");
    // An old file is emptied, not added to.
    writeFile(directory, "trace.txt", QByteArray(100000, 'x'));

    const DevhostRun run = runDevhost({"--json", "--trace-file", file});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.errors.toStdString(), "");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).toStdString(),
              (sampleTrace().join(QChar(10)) + QChar(10)).toStdString());
}

// The option takes no value: what follows it is the source, and each
// message's publication and refresh are traced; control characters in the
// player's answers stay inside their line.
TEST(DevhostTrace, TakesTheFollowingArgumentAsTheSource) {
    QTemporaryDir directory;
    const QString scenario = writeFile(directory, "two.json", R"({
        "player": {"videoRenderer": "line\nbreak", "streams": []},
        "messages": ["Playback.Playing.New", "Playback.Stopped"]
    })");
    const DevhostRun run = runDevhost({"--trace", scenario, "--print"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("Video Render: line\\u000abreak\n"))
        << run.output.toStdString();
    const QStringList traced = linesOf(run.errors);
    const QString renderer =
        "plug-in -> player: getVideoRendererName = \"line\\u000abreak\"" + kSteady;
    EXPECT_EQ(traced.count(renderer), 2) << run.errors.toStdString();
    const int playing =
        traced.indexOf("host -> hub: publish(Playback.Playing.New) to 1 subscriber(s)");
    const int stopped = traced.indexOf("host -> hub: publish(Playback.Stopped) to 1 subscriber(s)");
    ASSERT_GE(playing, 0);
    EXPECT_GT(stopped, traced.indexOf(renderer, playing)) << "the first refresh ran first";
    EXPECT_GT(traced.lastIndexOf(renderer), stopped);
}

// The hub's subscriptions reach the trace through an observer of the hub's,
// which is global: the trace takes it while it lives and gives the one before
// back when it ends, so no later subscription calls into a trace that is gone.
TEST(TraceLog, TracesSubscriptionsAndGivesTheHubsObserverBack) {
    using Vantrel::PubSubHub;
    int observed = 0;
    const PubSubHub::SubscriptionObserver before = PubSubHub::observeSubscriptions(
        [&](const QObject*, const PubSubHub::Subscription&, bool) { ++observed; });
    QObject receiver;
    QTemporaryDir directory;
    const QString file = directory.filePath("trace.txt");
    {
        devhost::TraceLog trace;
        QString error;
        ASSERT_TRUE(trace.openFile(file, error)) << error.toStdString();
        devhost::HostSession session("never loaded");
        trace.attach(session);
        EXPECT_TRUE(PubSubHub::listenForMessage("Topic.Taken", &receiver, SLOT(deleteLater()),
                                                Qt::AutoConnection));
        EXPECT_FALSE(PubSubHub::listenForMessage("Topic.Refused", &receiver, SLOT(noSuchSlot()),
                                                 Qt::AutoConnection));
        EXPECT_FALSE(PubSubHub::listenForMessage("Topic.Nobody", nullptr, SLOT(deleteLater()),
                                                 Qt::AutoConnection));
        EXPECT_EQ(trace.writeError().toStdString(), "");
    }
    EXPECT_EQ(observed, 0) << "the trace held the hub's observer";
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).toStdString(),
              "plug-in -> hub: listenForMessage(Topic.Taken, QObject::deleteLater()) = taken\n"
              "plug-in -> hub: listenForMessage(Topic.Refused, QObject::noSuchSlot()) = refused\n"
              "plug-in -> hub: listenForMessage(Topic.Nobody, null receiver, deleteLater()) = "
              "refused\n");

    PubSubHub::listenForMessage("Topic.After", &receiver, SLOT(deleteLater()), Qt::AutoConnection);
    EXPECT_EQ(observed, 1) << "the observer before the trace is back";
    PubSubHub::observeSubscriptions(before);
}

// Two objects of the library alive at once are told apart; an exception the
// plug-in threw is written where it was caught, among the calls.
TEST(TraceLog, NamesASecondLiveObjectAndRecordsAFaultInItsPlace) {
    QTemporaryDir directory;
    const QString file = directory.filePath("trace.txt");
    {
        devhost::TraceLog trace;
        QString error;
        ASSERT_TRUE(trace.openFile(file, error)) << error.toStdString();
        devhost::HostSession session("never loaded");
        trace.attach(session);
        devhost::HostEvents& events = session.context().events();
        const int first = 0;
        const int second = 0;
        using devhost::HostEvent;
        events.report({HostEvent::PluginCall, &first, "_getPlugin = a plug-in object", 2});
        events.report({HostEvent::PluginCall, &second, "_getPlugin = a plug-in object", 2});
        devhost::notePluginFault("the plug-in threw an exception from a slot the hub invoked: no");
        events.report({HostEvent::ContextCall, &second, "pluginDeleted"});
        events.report({HostEvent::ContextCall, &first, "pluginDeleted"});
        devhost::forgetPluginFault();
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).toStdString(),
              "host -> library: _getPlugin = a plug-in object (plug-in count 2)\n"
              "host -> library: _getPlugin = a plug-in object (plug-in#2 count 2)\n"
              "an object -> host: the plug-in threw an exception from a slot the hub invoked: no\n"
              "plug-in#2 -> context: pluginDeleted\n"
              "plug-in -> context: pluginDeleted\n");
}
