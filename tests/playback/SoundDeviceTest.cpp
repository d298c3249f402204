// The player's sound through a real output device: a sound server of the
// test's own, with one null output that takes sound at the real rate and
// plays it nowhere. The program is its own so that the toolkit's first look
// for the audio devices finds that server.

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "devhost/playback/AudioOutput.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/support/RunUntil.h"

using devhost::AudioOutput;
using devhost::PlaybackEngine;
using testsupport::runUntil;

namespace {

// A program the test starts, ended with the test however the test ends.
class ChildProcess : public QProcess {
public:
    ChildProcess() {
#if QT_VERSION_MAJOR >= 6
        setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    }

#if QT_VERSION_MAJOR < 6
protected:
    void setupChildProcess() override {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
#endif
};

// Writes `sound` to `output` as it makes room, every 4 ms.
class Feeder {
public:
    Feeder(AudioOutput& output, QByteArray sound) : output(output), sound(std::move(sound)) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 room = std::min<qint64>(this->output.room(), this->sound.size());
            if (room > 0) {
                this->output.write(this->sound.left(room));
                this->sound.remove(0, room);
            }
        });
        timer.start(4);
    }

    qint64 left() const { return sound.size(); }

private:
    AudioOutput& output;
    QByteArray sound;
    QTimer timer;
};

// A PulseAudio daemon in a folder of its own, for the lifetime of the
// object, with this process pointed at it. Its settings, its cookie and its
// socket all stay in that folder.
//
// Beside the tests' own sound, a stream of silence asking for 20 ms of
// latency plays all along: a null output with no such stream renders two
// seconds at a time, and a stream that starts then waits for the next
// block (a device of the machine's reschedules at once).
class SoundServer {
public:
    SoundServer() {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        const QString player = QStandardPaths::findExecutable("pacat");
        if (program.isEmpty() || player.isEmpty()) {
            missing = "no pulseaudio and pacat programs on the PATH";
            return;
        }
        if (!folder.isValid()) {
            failure = "no temporary folder for the sound server";
            return;
        }
        const QString socket = folder.filePath("native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder.path());
        environment.insert("XDG_CONFIG_HOME", folder.path());
        environment.insert("XDG_RUNTIME_DIR", folder.path());
        daemon.setProcessEnvironment(environment);
        daemon.setStandardErrorFile(folder.filePath("server.log"));
        daemon.start(program,
                     {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--disable-shm=yes", "--no-cpu-limit", "--load=module-null-sink",
                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        // The socket's file is there once it is bound, a moment before the
        // server listens on it: the toolkit, which asks for the server once
        // a process, must not ask in that moment (on a busy machine it did).
        const bool listening =
            daemon.waitForStarted(5000) &&
            runUntil([&] { return accepts(socket) || daemon.state() != QProcess::Running; },
                     10000) &&
            daemon.state() == QProcess::Running;
        if (!listening) {
            failure = "the sound server did not start";
            return;
        }
        silence.setProcessEnvironment(environment);
        silence.setStandardErrorFile(folder.filePath("silence.log"));
        silence.start(player, {"--playback", "--raw", "--latency-msec=20",
                               "--server=unix:" + socket, "/dev/zero"});
        if (!silence.waitForStarted(5000)) {
            failure = "the stream of silence did not start";
            return;
        }
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        qputenv("PULSE_COOKIE", folder.filePath("cookie").toLocal8Bit());
        if (!playsAtOnce()) {
            failure = "the sound server's output did not start playing";
        }
    }

    ~SoundServer() {
        for (QProcess* process : {&silence, &daemon}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // The output renders its first block before it hears of the stream of
    // silence. Half a second of sound, more than the device holds, is taken
    // only as it plays: once it is, that block is over and from then on a
    // stream plays at once.
    static bool playsAtOnce() {
        AudioOutput output;
        if (!output.available()) {
            return false;
        }
        Feeder feeder(output, QByteArray(output.rate() * output.frameBytes() / 2, '\0'));
        return runUntil([&] { return output.playedSeconds() >= 0.45; }, 10000);
    }

    // Whether a client can connect to the server's socket now.
    static bool accepts(const QString& socket) {
        const QByteArray path = QFile::encodeName(socket);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= static_cast<int>(sizeof address.sun_path)) {
            return false;
        }
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            client >= 0 &&
            ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (client >= 0) {
            ::close(client);
        }
        return connected;
    }

    // Holds the server up, as a machine too busy to run it would, and lets
    // it go on.
    void hold() { ::kill(static_cast<pid_t>(daemon.processId()), SIGSTOP); }
    void release() { ::kill(static_cast<pid_t>(daemon.processId()), SIGCONT); }

    // Ends the server at once, as a crash would.
    void crash() {
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // Why the server, once tried, cannot be used: empty when it plays.
    QString failure;
    // Why the server was not even tried: the machine lacks its programs.
    QString missing;

private:
    QTemporaryDir folder;
    ChildProcess daemon;
    ChildProcess silence;
};

// One server for the suite, while the application still runs.
SoundServer* server = nullptr;

class SoundDevice : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new SoundServer; }

    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        // A machine set up for the tests has the server's program; only a
        // bare one goes without.
        if (!server->missing.isEmpty()) {
            if (qEnvironmentVariableIsSet("CI")) {
                FAIL() << server->missing.toStdString();
            }
            GTEST_SKIP() << server->missing.toStdString();
        }
        ASSERT_TRUE(server->failure.isEmpty()) << server->failure.toStdString();
    }

    // Opens in `engine` a clip of `seconds` with pictures and sound.
    void openClip(PlaybackEngine& engine, double seconds,
                  const devhost::MediaRecipe::Video& video = {"mpeg4", "XVID", 96, 64},
                  const char* name = "clip.avi") {
        const QString clip = folder.filePath(name);
        std::string error;
        ASSERT_TRUE(devhost::writeMedia(clip.toStdString(),
                                        {QString(name).endsWith(".avi") ? "avi" : "matroska", video,
                                         devhost::MediaRecipe::Audio{}, seconds},
                                        error))
            << error;
        QString problem;
        std::optional<devhost::SourceBytes> source =
            devhost::SourceBytes::open(clip, "media file", problem);
        ASSERT_TRUE(source && engine.open(std::move(*source), clip, problem))
            << problem.toStdString();
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(SoundDevice, TakesTheSoundAtItsRateAndHoldsItWhileSuspended) {
    AudioOutput output;
    ASSERT_TRUE(output.available());
    EXPECT_TRUE(output.rendererName().startsWith("Qt Multimedia: "))
        << output.rendererName().toStdString();
    ASSERT_GT(output.rate(), 0);
    ASSERT_GT(output.channels(), 0);

    // Two seconds of silence in whole frames.
    const qsizetype second = static_cast<qsizetype>(output.rate()) * output.frameBytes();
    Feeder feeder(output, QByteArray(2 * second, '\0'));
    QElapsedTimer playing;
    playing.start();

    ASSERT_TRUE(runUntil([&] { return output.playedSeconds() >= 0.5; }, 10000));
    // What it has played never runs ahead of what it was given.
    EXPECT_LE(output.playedSeconds(), output.writtenSeconds());
    output.suspend();
    runUntil([] { return false; }, 100);
    const double held = output.playedSeconds();
    runUntil([] { return false; }, 600);
    EXPECT_LT(output.playedSeconds() - held, 0.1) << "it played on while suspended";
    output.resume();
    ASSERT_TRUE(
        runUntil([&] { return feeder.left() == 0 && output.playedSeconds() >= 1.99; }, 10000))
        << output.playedSeconds() << " s played, " << feeder.left() << " bytes left";
    // Two seconds of sound with 0.7 s held in between: a device that only
    // swallowed it would be done at once.
    EXPECT_GE(playing.elapsed(), 1500);
}

TEST_F(SoundDevice, AClipPlaysToItsEndThroughTheDevice) {
    PlaybackEngine engine;
    ASSERT_NO_FATAL_FAILURE(openClip(engine, 1.0));
    EXPECT_EQ(QString::fromStdString(engine.model().audioRendererName).left(15), "Qt Multimedia: ");
    int finished = 0;
    QObject::connect(&engine, &PlaybackEngine::finished, [&finished] { ++finished; });
    QElapsedTimer playing;
    playing.start();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished > 0; }, 15000));
    // The end waits for the sound to go to the device, and waits longer
    // (the clip's second and then 2.5 s more) only for a device that stops
    // taking it.
    EXPECT_LT(playing.elapsed(), 2500);
    EXPECT_EQ(finished, 1);
}

// Pictures two seconds apart beside sound: the sound plays to its end
// through the device, none of it dropped, and nothing is blamed on the
// device, which keeps pace.
TEST_F(SoundDevice, ASlideShowPlaysItsSoundToItsEnd) {
    PlaybackEngine engine;
    ASSERT_NO_FATAL_FAILURE(
        openClip(engine, 4.0, {"libx264", "", 64, 48, "yuv420p", 0.5}, "slides.mkv"));
    int finished = 0;
    QStringList problems;
    QObject::connect(&engine, &PlaybackEngine::finished, [&finished] { ++finished; });
    QObject::connect(&engine, &PlaybackEngine::problem,
                     [&problems](const QString& text) { problems << text; });
    QElapsedTimer playing;
    playing.start();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished > 0; }, 15000));
    EXPECT_GE(playing.elapsed(), 3800) << "it ended before its sound";
    EXPECT_GE(engine.playedSoundSeconds(), 3.9);
    EXPECT_EQ(engine.shownPictures(), 2);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// The sound's clock drives the pictures: while the sound server is held up
// for a moment, the pictures wait for it, and both go on together, nothing
// dropped. Held up longer, the device has fallen behind: the pictures go on
// by the wall clock, the sound they pass is dropped, and the status says so.
TEST_F(SoundDevice, ThePicturesWaitForTheSoundUntilTheDeviceFallsBehind) {
    struct Case {
        const char* name;
        int holdMs;
        bool fallsBehind;
    };
    for (const Case& c : {Case{"held up for a second", 1000, false},
                          Case{"held up for four seconds", 4000, true}}) {
        PlaybackEngine engine;
        ASSERT_NO_FATAL_FAILURE(openClip(engine, 5.0));
        int finished = 0;
        QStringList problems;
        QObject::connect(&engine, &PlaybackEngine::finished, [&finished] { ++finished; });
        QObject::connect(&engine, &PlaybackEngine::problem,
                         [&problems](const QString& text) { problems << text; });
        engine.play();
        ASSERT_TRUE(runUntil([&] { return engine.position() >= 1.0; }, 10000)) << c.name;
        server->hold();
        // What the device held plays out first.
        runUntil([] { return false; }, 400);
        const double held = engine.position();
        runUntil([] { return false; }, c.holdMs - 400);
        const double released = engine.position();
        server->release();
        if (c.fallsBehind) {
            EXPECT_GT(released - held, 0.8) << c.name << ": the pictures waited for good";
        } else {
            EXPECT_LT(released - held, 0.1) << c.name << ": the pictures ran ahead of the sound";
        }
        ASSERT_TRUE(runUntil([&] { return finished > 0; }, 20000)) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
        EXPECT_GE(engine.position(), 4.9) << c.name;
        EXPECT_EQ(problems.filter("the sound device fell behind").size(), c.fallsBehind ? 1 : 0)
            << c.name << ": " << problems.join('\n').toStdString();
        if (!c.fallsBehind) {
            EXPECT_GE(engine.playedSoundSeconds(), 4.9) << c.name;
        }
    }
}

// Source after source through the same device, as a playlist plays: each
// plays in its own time. The sound server shrank the device's buffer with
// each start until the sound underran, and the fifth of a playlist took
// three times its length.
TEST_F(SoundDevice, EachSourceOfAPlaylistPlaysInItsOwnTime) {
    PlaybackEngine engine;
    for (int item = 1; item <= 8; ++item) {
        // As the window goes on to the next item: the last one closed, then
        // the next one opened.
        engine.close();
        ASSERT_NO_FATAL_FAILURE(openClip(engine, 1.5));
        int finished = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&engine, &PlaybackEngine::finished, [&finished] { ++finished; });
        QElapsedTimer playing;
        playing.start();
        engine.play();
        ASSERT_TRUE(runUntil([&] { return finished > 0; }, 15000)) << "item " << item;
        QObject::disconnect(counting);
        EXPECT_LT(playing.elapsed(), 2300) << "item " << item;
        EXPECT_GE(engine.playedSoundSeconds(), 1.45) << "item " << item;
    }
}

// Last in the program: nothing plays through this server after it.
TEST_F(SoundDevice, AClipPlaysOnToItsEndWhenTheServerGoesAway) {
    PlaybackEngine engine;
    ASSERT_NO_FATAL_FAILURE(openClip(engine, 4.0));
    int finished = 0;
    QStringList problems;
    QObject::connect(&engine, &PlaybackEngine::finished, [&finished] { ++finished; });
    QObject::connect(&engine, &PlaybackEngine::problem,
                     [&problems](const QString& text) { problems << text; });
    QElapsedTimer playing;
    playing.start();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return engine.position() >= 0.5; }, 5000));
    server->crash();
    // The pictures go on to the clip's end, silent from then on, and the
    // sound that had nowhere to go does not hold the end back.
    ASSERT_TRUE(runUntil([&] { return finished > 0; }, 15000)) << "at " << engine.position();
    EXPECT_GE(engine.position(), 3.9);
    EXPECT_LT(playing.elapsed(), 4000 + 1500);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(problems.filter("the sound device went away").size(), 1)
        << problems.join('\n').toStdString();
    EXPECT_EQ(engine.model().audioRendererName, devhost::AudioOutput::kSilentRenderer);
}
