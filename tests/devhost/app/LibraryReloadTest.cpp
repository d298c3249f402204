// The window mode's --watch, in process on the offscreen platform: a new
// build of the plug-in library, written over the file the way linkers write
// it, replaces the running plug-in; a build that does not load leaves the old
// one working and says why on the player window's status line.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devhost/app/ControlWindow.h"
#include "devhost/app/LibraryReloader.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WindowRows.h"
#include "host/PubSubHub.h"
#include "tests/support/CaseName.h"
#include "tests/support/DevhostRun.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

const QString kFileInfoPlugin = FILEINFO_PLUGIN_PATH;
const QString kContractPlugin =
    QString(FILEINFO_CONTRACT_MODULES) + "/libcontract_keeps_contract_module.so";
const QString kHostileModules = FILEINFO_HOSTILE_MODULES;
// Short, so that the tests wait little; the watcher's logic is the same.
constexpr int kQuietMs = 40;

// Runs the event loop until `done` holds or ten seconds passed.
bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two ways a new build lands on the file.
enum class Landing { Renamed, RewrittenInPlace };

bool land(const QByteArray& build, const QString& target, Landing how) {
    if (how == Landing::RewrittenInPlace) {
        QFile file(target);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(build) == build.size();
    }
    const QString written = target + ".tmp";
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly) || file.write(build) != build.size()) {
        return false;
    }
    file.close();
    return ::rename(QFile::encodeName(written).constData(),
                    QFile::encodeName(target).constData()) == 0;
}

// A session in the window mode's state with --watch: the library loaded from
// a copy, the sample playing, the player window up, the file watched.
struct WatchedSession {
    QTemporaryDir folder;
    QString library;
    devhost::HostSession session;
    std::unique_ptr<devhost::ControlWindow> controls;
    std::unique_ptr<devhost::LibraryReloader> reloader;

    explicit WatchedSession(const QString& firstBuild)
        : library(folder.filePath("libwatched.so")),
          session(QFile::encodeName(library).toStdString()) {
        QFile::copy(firstBuild, library);
    }

    bool start(int quietMs = kQuietMs) {
        session.playerModel().videoRendererName = "Watched Video Output";
        session.playerModel().streams = {
            {1, 0x11, "XVID", 0, "MPEG-4 part 2"},
            {2, 0x21, "", 85, "MP3 (MPEG audio layer 3)"},
        };
        if (!session.loadLibraryFromCopies() || !session.start() ||
            session.publish("Playback.Playing.New") < 0) {
            return false;
        }
        session.window()->show();
        controls = std::make_unique<devhost::ControlWindow>(session);
        reloader = std::make_unique<devhost::LibraryReloader>(session, *controls, library, quietMs);
        return true;
    }

    std::string status() const { return controls->statusText().toStdString(); }

    // Lands `build` and waits until the status line has something new to say.
    bool landAndWait(const QByteArray& build, Landing how = Landing::Renamed) {
        controls->showStatus(QString());
        return land(build, library, how) && waitFor([&] { return !status().empty(); });
    }
};

// Calls `ask` when the hub delivers to it.
class Asker : public QObject {
    Q_OBJECT

public:
    std::function<void()> ask;

public slots:
    void onMessage() { ask(); }
};

std::string titleOf(const QWidget* window) {
    return window != nullptr ? window->windowTitle().toStdString() : "(no window)";
}

}  // namespace

TEST(LibraryReload, EachNewBuildReplacesThePluginAndIsToldWhatPlays) {
    WatchedSession watched(kFileInfoPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    ASSERT_EQ(titleOf(watched.session.window()), "Video Information");

    struct Step {
        QString build;
        Landing how;
        bool closeWindowFirst;  // the user closed the old window
        std::string title;
    };
    const Step steps[] = {
        {kContractPlugin, Landing::Renamed, false, "Contract"},
        {kFileInfoPlugin, Landing::RewrittenInPlace, false, "Video Information"},
        {kContractPlugin, Landing::RewrittenInPlace, true, "Contract"},
        {kFileInfoPlugin, Landing::Renamed, true, "Video Information"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        const void* old = watched.session.pluginIdentity();
        if (step.closeWindowFirst) {
            watched.session.window()->close();
            QApplication::processEvents();
        }
        ASSERT_TRUE(watched.landAndWait(contentsOf(step.build), step.how));
        EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
        QWidget* window = watched.session.window();
        EXPECT_EQ(titleOf(window), step.title);
        EXPECT_TRUE(window != nullptr && window->isVisible());
        EXPECT_NE(watched.session.pluginIdentity(), old);
        EXPECT_TRUE(watched.session.context().wasDeleted(old)) << "the old object went";
    }
    // The information window was told that something plays: its rows show
    // the player's current answers.
    const QStringList rows = devhost::WindowRows::of(watched.session.window()).valueTexts();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].toStdString(), "Watched Video Output");
    EXPECT_EQ(rows[1].toStdString(), "MPEG-4 part 2");
    EXPECT_TRUE(watched.session.stop()) << watched.session.errorString();
}

TEST(LibraryReload, ANewBuildWhileNothingPlaysIsToldNothing) {
    WatchedSession watched(kContractPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    watched.session.publish("Playback.Stopped");
    ASSERT_TRUE(watched.landAndWait(contentsOf(kFileInfoPlugin)));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    // Shown by the host, empty: no message told it to fill its rows.
    QWidget* window = watched.session.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(devhost::WindowRows::of(window).valueTexts().join('|').toStdString(), "|||||")
        << "six empty rows";
}

struct BrokenBuild {
    const char* name;
    std::function<QByteArray()> contents;
    const char* why;  // part of the line that says why
};

class LibraryReloadRefuses : public testing::TestWithParam<BrokenBuild> {};

TEST_P(LibraryReloadRefuses, AndTheOldPluginWorksOn) {
    const BrokenBuild& broken = GetParam();
    WatchedSession watched(kFileInfoPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    QWidget* const window = watched.session.window();
    const void* const plugin = watched.session.pluginIdentity();

    ASSERT_TRUE(watched.landAndWait(broken.contents()));
    EXPECT_THAT(watched.status(),
                StartsWith("libwatched.so was not reloaded, the plug-in loaded before stays: "));
    EXPECT_THAT(watched.status(), HasSubstr(broken.why));
    EXPECT_THAT(watched.session.reloadError(), HasSubstr(broken.why));
    EXPECT_EQ(watched.session.window(), window);
    EXPECT_EQ(watched.session.pluginIdentity(), plugin);
    EXPECT_TRUE(window->isVisible());

    // It still follows the player.
    watched.session.playerModel().videoRendererName = "Still Followed";
    ASSERT_EQ(watched.session.publish("Playback.Playing.New"), 1) << "one subscriber, the old one";
    EXPECT_EQ(devhost::WindowRows::of(window).valueTexts().value(0).toStdString(),
              "Still Followed");

    // And the next good build is taken.
    ASSERT_TRUE(watched.landAndWait(contentsOf(kContractPlugin)));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_EQ(titleOf(watched.session.window()), "Contract");
    EXPECT_TRUE(watched.session.stop()) << watched.session.errorString();
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LibraryReloadRefuses,
    testing::Values(
        BrokenBuild{"a text file", [] { return QByteArray("not a library\n"); },
                    "cannot load plug-in library"},
        BrokenBuild{"no entry point", [] { return contentsOf(FILEINFO_NO_ENTRY_MODULE); },
                    "it has no _getPlugin entry point"},
        BrokenBuild{"an entry point that makes nothing",
                    [] { return contentsOf(FILEINFO_NULL_PLUGIN_MODULE); }, "made no plug-in"},
        BrokenBuild{"an entry point that throws",
                    [] { return contentsOf(kHostileModules + "/libhostile_entry_module.so"); },
                    "threw an exception from _getPlugin"},
        BrokenBuild{"a plug-in that throws when asked for its window",
                    [] { return contentsOf(kHostileModules + "/libhostile_widget_module.so"); },
                    "threw an exception from getWidget"},
        BrokenBuild{"a plug-in that throws when asked for its interfaces",
                    [] { return contentsOf(kHostileModules + "/libhostile_query_module.so"); },
                    "threw an exception from queryInterface"}),
    testsupport::caseName<BrokenBuild>);

struct HalfWritten {
    const char* name;
    std::function<QByteArray()> contents;
};

class LibraryReloadWaits : public testing::TestWithParam<HalfWritten> {};

// A linker may pause longer than the quiet period between creating the file
// and filling it: what it leaves meanwhile is no broken build.
TEST_P(LibraryReloadWaits, ForABuildStillBeingWritten) {
    WatchedSession watched(kContractPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    const void* const plugin = watched.session.pluginIdentity();

    ASSERT_TRUE(watched.landAndWait(GetParam().contents(), Landing::RewrittenInPlace));
    EXPECT_EQ(watched.status(), "libwatched.so is being written; it is reloaded once it is whole");
    EXPECT_EQ(watched.session.pluginIdentity(), plugin);
    EXPECT_EQ(watched.session.reloadError(), "") << "nothing was tried";

    ASSERT_TRUE(watched.landAndWait(contentsOf(kFileInfoPlugin), Landing::RewrittenInPlace));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_EQ(titleOf(watched.session.window()), "Video Information");
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LibraryReloadWaits,
    testing::Values(
        HalfWritten{"an empty file", [] { return QByteArray(); }},
        HalfWritten{"the start of a header", [] { return contentsOf(kFileInfoPlugin).left(3); }},
        HalfWritten{"zeros where the build will be",
                    [] { return QByteArray(contentsOf(kFileInfoPlugin).size(), '\0'); }},
        HalfWritten{"a build cut short", [] { return contentsOf(kFileInfoPlugin).left(4096); }},
        // Every segment there, the debug information and the sections'
        // table still to come.
        HalfWritten{"a build cut short after its code",
                    [] {
                        const QByteArray build = contentsOf(kFileInfoPlugin);
                        return build.left(build.size() - 1);
                    }}),
    testsupport::caseName<HalfWritten>);

TEST(LibraryReload, ARemovedLibraryKeepsThePluginUntilItComesBack) {
    WatchedSession watched(kFileInfoPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    QWidget* const window = watched.session.window();

    watched.controls->showStatus(QString());
    ASSERT_TRUE(QFile::remove(watched.library));
    ASSERT_TRUE(waitFor([&] { return !watched.status().empty(); }));
    EXPECT_EQ(watched.status(),
              "libwatched.so was removed; the plug-in loaded before stays until it comes back");
    EXPECT_EQ(watched.session.window(), window);

    ASSERT_TRUE(watched.landAndWait(contentsOf(kContractPlugin)));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_EQ(titleOf(watched.session.window()), "Contract");
}

TEST(LibraryReload, ABurstOfWritesIsOneReloadOfTheLastBuild) {
    // Far longer than the pauses between the pieces, even on a busy machine.
    constexpr int quietMs = 400;
    constexpr int pauseMs = 10;
    WatchedSession watched(kContractPlugin);
    ASSERT_TRUE(watched.start(quietMs)) << watched.session.errorString();
    int reloads = 0;
    watched.session.context().events().listen([&](const devhost::HostEvent& event) {
        reloads += event.kind == devhost::HostEvent::Reload && event.call == "reloaded";
    });

    // A linker writing the file in pieces, none of them a library until the
    // last.
    const QByteArray build = contentsOf(kFileInfoPlugin);
    QFile file(watched.library);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    watched.controls->showStatus(QString());
    for (int written = 0; written < build.size(); written += build.size() / 20 + 1) {
        file.write(build.mid(written, build.size() / 20 + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        QApplication::processEvents();
    }
    file.close();
    ASSERT_TRUE(waitFor([&] { return !watched.status().empty(); }));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_EQ(titleOf(watched.session.window()), "Video Information");
    // Nothing more comes of it.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(quietMs * 3);
    waitFor([&] { return std::chrono::steady_clock::now() > settled; });
    EXPECT_EQ(reloads, 1);
}

TEST(LibraryReload, OtherFilesComingAndGoingBesideItDoNotHoldItOff) {
    WatchedSession watched(kContractPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    // Another program's files, made and removed beside the library far more
    // often than the quiet period.
    QTimer churn;
    int made = 0;
    const auto other = [&](int number) {
        return watched.folder.filePath(QString("other-%1.o").arg(number));
    };
    QObject::connect(&churn, &QTimer::timeout, [&] {
        QFile::remove(other(made));
        QFile file(other(++made));
        static_cast<void>(file.open(QIODevice::WriteOnly));
    });
    churn.start(kQuietMs / 4);
    ASSERT_TRUE(watched.landAndWait(contentsOf(kFileInfoPlugin)));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_GT(made, 0);
}

TEST(LibraryReload, WaitsUntilTheMessageBeingDeliveredIsDone) {
    WatchedSession watched(kContractPlugin);
    ASSERT_TRUE(watched.start()) << watched.session.errorString();
    const void* const before = watched.session.pluginIdentity();
    ASSERT_TRUE(land(contentsOf(kFileInfoPlugin), watched.library, Landing::Renamed));

    // Asks for the reload from inside a delivery, as the watcher's timer
    // would from an event loop run inside a slot.
    const void* duringDelivery = nullptr;
    Asker asker;
    asker.ask = [&] {
        watched.reloader->reload();
        duringDelivery = watched.session.pluginIdentity();
    };
    ASSERT_TRUE(Vantrel::PubSubHub::listenForMessage("Playback.Stopped", &asker, SLOT(onMessage()),
                                                     Qt::DirectConnection));
    watched.controls->showStatus(QString());
    ASSERT_GE(watched.session.publish("Playback.Stopped"), 1);
    EXPECT_EQ(duringDelivery, before) << "replaced while the hub was delivering";
    ASSERT_TRUE(waitFor([&] { return !watched.status().empty(); }));
    EXPECT_EQ(watched.status(), "Reloaded libwatched.so");
    EXPECT_EQ(titleOf(watched.session.window()), "Video Information");
}

// The program run with --watch on a copy of the information plug-in, as a
// user runs it while rebuilding, with its trace and its temporary folder.
struct WatchingProgram {
    QTemporaryDir folder;
    QString library = folder.filePath("libwatched.so");
    QString trace = folder.filePath("trace.txt");
    std::atomic<pid_t> child{0};
    testsupport::DevhostRun run{-1, "", ""};
    std::thread runner;

    WatchingProgram() {
        QDir(folder.path()).mkdir("tmp");
        QFile::copy(kFileInfoPlugin, library);
        testsupport::DevhostLaunch launch;
        launch.arguments = QStringList{"--watch",      "--library", library,
                                       "--trace-file", trace,       FILEINFO_SAMPLE_SCENARIO};
        // Without a runtime folder, the host makes its own there too.
        launch.environment = QStringList{"QT_QPA_PLATFORM=offscreen",
                                         "TMPDIR=" + folder.filePath("tmp"), "XDG_RUNTIME_DIR"};
        launch.running = &child;
        runner = std::thread([this, launch] { run = testsupport::runDevhost(launch); });
    }
    ~WatchingProgram() { end(); }

    bool traced(const QString& line) {
        return waitFor([&] { return contentsOf(trace).contains(line.toUtf8()); });
    }
    void signal(int number) {
        if (child != 0) {
            ::kill(child, number);
        }
    }
    // Stops the run (once it is up) and waits for its end.
    void end() {
        if (runner.joinable()) {
            waitFor([&] { return child != 0; });
            signal(SIGTERM);
            runner.join();
        }
    }
    // Waits for an end already asked for: its process may be gone and its
    // number taken by another.
    void join() { runner.join(); }
    std::string leftInTemporaryFolder() const {
        return QDir(folder.filePath("tmp"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .join(' ')
            .toStdString();
    }
};

// The trace follows the plug-in across each reload, a refused build is said
// in the trace and the status line but not on stderr (which holds the one
// line of a run that fails), and the run ends in order with no copy left
// behind.
TEST(LibraryReload, TheProgramFollowsItsLibraryAcrossBuilds) {
    WatchingProgram program;
    const QString& library = program.library;
    const bool shown = program.traced("getWidget = the window \"Video Information\"");
    const bool reloaded = shown && land(contentsOf(kContractPlugin), library, Landing::Renamed) &&
                          program.traced("host -> library: reloaded");
    const bool refused = reloaded && land("not a library\n", library, Landing::RewrittenInPlace) &&
                         program.traced("host -> library: reload refused");
    program.end();
    const testsupport::DevhostRun& run = program.run;
    ASSERT_TRUE(shown && reloaded && refused)
        << "shown " << shown << ", reloaded " << reloaded << ", refused " << refused << ":\n"
        << contentsOf(program.trace).toStdString() << run.errors.toStdString();

    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.errors.toStdString(), "");
    // In this order, among the others.
    const QStringList expected = {
        "host -> library: reload '" + library + "'",
        "plug-in -> player: retain",
        "host -> library: _getPlugin = a plug-in object",
        "host -> context: createPlugin(com.zorv.vantrel.pluginInterface.Menu) = 0",
        "host -> plug-in: getWidget = the window \"Contract\"",
        "replaced plug-in -> context: pluginDeleted",
        "host -> replaced plug-in: release = 0",
        "host -> library: reloaded",
        "host -> hub: publish(Playback.Playing.New) to 1 subscriber(s)",
        "host -> library: reload refused: cannot load plug-in library",
        "plug-in -> context: pluginDeleted",
        "host -> plug-in: release = 0",
        "host -> player: release = 0",
    };
    const QStringList lines = QString::fromUtf8(contentsOf(program.trace)).split('\n');
    int at = 0;
    for (const QString& line : lines) {
        at += at < expected.size() && line.startsWith(expected[at]);
    }
    EXPECT_EQ(at, expected.size())
        << "missing or out of order: " << expected.value(at).toStdString() << "\n"
        << lines.join('\n').toStdString();
    EXPECT_EQ(program.leftInTemporaryFolder(), "");
}

// A cleaner of the temporary folder may take the copies' folder during a
// long run: the next build is copied to a new one.
TEST(LibraryReload, TheCopiesFolderIsMadeAgainWhenItWasRemoved) {
    WatchingProgram program;
    ASSERT_TRUE(program.traced("getWidget = the window \"Video Information\""));
    QDir temporary(program.folder.filePath("tmp"));
    const QStringList copies = temporary.entryList({"devhost-library-*"}, QDir::Dirs);
    ASSERT_EQ(copies.size(), 1) << program.leftInTemporaryFolder();
    ASSERT_TRUE(QDir(temporary.filePath(copies[0])).removeRecursively());
    ASSERT_TRUE(land(contentsOf(kContractPlugin), program.library, Landing::Renamed));
    EXPECT_TRUE(program.traced("host -> library: reloaded"))
        << contentsOf(program.trace).toStdString();
    program.end();
    EXPECT_EQ(program.run.exitCode, 0) << program.run.errors.toStdString();
    EXPECT_EQ(program.run.errorLines(), 0) << program.run.errors.toStdString();
    EXPECT_EQ(program.leftInTemporaryFolder(), "");
}

// A second signal ends the run at once, for a plug-in stuck in its own code,
// before any destructor runs: the library's copies and the runtime folder go
// all the same.
TEST(LibraryReload, ASecondSignalLeavesNothingBehind) {
    WatchingProgram program;
    ASSERT_TRUE(program.traced("getWidget = the window \"Video Information\""));
    // Two kinds, so that the second is not merged into the first while it is
    // pending.
    program.signal(SIGTERM);
    program.signal(SIGINT);
    program.join();
    EXPECT_FALSE(program.run.hung);
    EXPECT_TRUE(program.run.killedBy == SIGINT || program.run.killedBy == SIGTERM)
        << "ended by the second signal, not in order: status " << program.run.exitCode;
    EXPECT_EQ(program.leftInTemporaryFolder(), "");
}

// A library whose static constructor throws ends the host inside dlopen,
// where no handler can catch it: the process ends as it would, but takes
// its folders with it where it dumps no core.
TEST(LibraryReload, ACrashLeavesNothingBehind) {
    // For the whole run, which starts on another thread.
    struct NoCoreDumps {
        rlimit before{};
        NoCoreDumps() {
            ::getrlimit(RLIMIT_CORE, &before);
            const rlimit none{0, before.rlim_max};
            ::setrlimit(RLIMIT_CORE, &none);
        }
        ~NoCoreDumps() { ::setrlimit(RLIMIT_CORE, &before); }
    } const noCoreDumps;
    WatchingProgram program;
    ASSERT_TRUE(program.traced("getWidget = the window \"Video Information\""));
    ASSERT_TRUE(land(contentsOf(kHostileModules + "/libhostile_constructor_module.so"),
                     program.library, Landing::Renamed));
    program.join();
    EXPECT_FALSE(program.run.hung);
    EXPECT_EQ(program.run.killedBy, SIGABRT) << program.run.errors.toStdString();
    EXPECT_EQ(program.leftInTemporaryFolder(), "");
}

#include "LibraryReloadTest.moc"
