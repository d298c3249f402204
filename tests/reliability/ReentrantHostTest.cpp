// A host that re-enters the plug-in from every call the plug-in makes out of
// its own code. Each case ends with no sanitizer report, every object gone
// exactly once (checked by the fixture) and the window as a user would
// expect it.

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "host/PubSubHub.h"
#include "tests/support/ReentrantHost.h"

using testsupport::HookedPlayer;
using testsupport::kFullRows;
using testsupport::kNoRows;
using testsupport::ReentrantHostTest;
using testsupport::runEventLoopOnce;

namespace {

void publish(const char* topic) {
    Vantrel::PubSubHub::publish(topic);
}

// Where the host publishes while the closed window gives its handles back.
enum class GiveBackMoment { AboutToBeDeleted, Deleted, Destructor };

struct GiveBackCase {
    const char* name;
    bool advancedPlayer;  // which player's going publishes
    GiveBackMoment moment;
};

class PublishingDuringGiveBack : public ReentrantHostTest,
                                 public testing::WithParamInterface<GiveBackCase> {};

}  // namespace

// The give-back destroys the players (the host let go of them first); while
// one goes, a message runs the refresh. It must find the handles missing,
// call no player, empty the rows and show the window, as every message after
// the close does. The advanced player is given back first, so its cases are
// the ones where the services handle is still held.
TEST_P(PublishingDuringGiveBack, FindsTheHandlesMissing) {
    const GiveBackCase& c = GetParam();
    publish("Playback.Playing.New");
    ASSERT_EQ(rows(), kFullRows);
    releasePlayers();

    HookedPlayer* going = c.advancedPlayer ? advanced : services;
    const void* goingAddress = going;
    int published = 0;
    auto publishOnce = [&] {
        ++published;
        publish("Playback.Stopped");
    };
    switch (c.moment) {
        case GiveBackMoment::AboutToBeDeleted:
            context.onAboutToBeDeleted = [&](Quarn::Plugin* p) {
                if (p == goingAddress) {
                    publishOnce();
                }
            };
            break;
        case GiveBackMoment::Deleted:
            context.onDeleted = [&](Quarn::Plugin* p) {
                if (p == goingAddress) {
                    publishOnce();
                }
            };
            break;
        case GiveBackMoment::Destructor:
            going->onDestroyed = publishOnce;
            break;
    }
    services->calls.clear();
    advanced->calls.clear();
    int playerCallsAfterClose = 0;
    for (HookedPlayer* player : {services, advanced}) {
        player->onCall = [&](const std::string&) { ++playerCallsAfterClose; };
    }

    closeAndRunEventLoop();

    EXPECT_EQ(published, 1);
    EXPECT_EQ(playerCallsAfterClose, 0);
    EXPECT_TRUE(context.wasDeleted(services));
    EXPECT_TRUE(context.wasDeleted(advanced));
    EXPECT_EQ(rows(), kNoRows);
    EXPECT_TRUE(window->isVisible()) << "a message after the close shows the window";
    EXPECT_EQ(plugin->getRefCount(), 1) << "only the creator's reference is left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishingDuringGiveBack,
    testing::Values(
        GiveBackCase{"AdvancedAboutToBeDeleted", true, GiveBackMoment::AboutToBeDeleted},
        GiveBackCase{"AdvancedDeleted", true, GiveBackMoment::Deleted},
        GiveBackCase{"AdvancedDestructor", true, GiveBackMoment::Destructor},
        GiveBackCase{"ServicesAboutToBeDeleted", false, GiveBackMoment::AboutToBeDeleted},
        GiveBackCase{"ServicesDeleted", false, GiveBackMoment::Deleted},
        GiveBackCase{"ServicesDestructor", false, GiveBackMoment::Destructor}),
    [](const testing::TestParamInfo<GiveBackCase>& info) { return info.param.name; });

// A give-back that runs releaseLater() again (a host invoking the slot from
// a player's going) gives nothing back twice.
TEST_F(ReentrantHostTest, ReleaseLaterReenteredFromTheGiveBackGivesNothingTwice) {
    releasePlayers();
    advanced->onDestroyed = [&] {
        QMetaObject::invokeMethod(window, "releaseLater", Qt::DirectConnection);
    };
    releaseCreator();
    ASSERT_TRUE(pluginAlive());
    closeAndRunEventLoop();
    EXPECT_FALSE(pluginAlive());
}

namespace {

// Runs `act` whenever the watched object is about to be shown.
class OnShow : public QObject {
public:
    explicit OnShow(std::function<void()> act) : act(std::move(act)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && act) {
            act();
        }
        return false;
    }
    std::function<void()> act;
};

}  // namespace

// The creator gives back the last reference while a run shows the window
// (the window's own went with an earlier close). The object cannot go under
// the run's feet: the release answers 0, the object takes no new reference,
// and the context hears of its going, once, when the run has ended.
TEST_F(ReentrantHostTest, TheLastReleaseDuringARunDestroysTheObjectAtItsEnd) {
    publish("Playback.Playing.New");
    closeAndRunEventLoop();
    ASSERT_EQ(plugin->getRefCount(), 1) << "only the creator's reference is left";
    bool released = false;
    OnShow onShow([&] {
        if (released) {
            return;
        }
        released = true;
        const void* address = pluginAddress();
        holdsCreator = false;
        EXPECT_EQ(plugin->release(), 0);
        EXPECT_FALSE(context.wasDeleted(address)) << "destroyed inside the run";
        EXPECT_EQ(context.notificationsOf(address, Notification::AboutToBeDeleted), 0);
        EXPECT_EQ(plugin->getRefCount(), 0);
        EXPECT_EQ(plugin->retain(), 0) << "a dying object takes no new reference";
        publish("Playback.Stopped");
    });
    window->installEventFilter(&onShow);

    publish("Playback.Stopped");
    EXPECT_TRUE(released);
    EXPECT_FALSE(pluginAlive()) << "the run's end destroyed it";
}

// The plug-in object's own going: the context publishes and reaches for the
// dying object while it is told, before and after.
TEST_F(ReentrantHostTest, TheContextReachingTheDyingPluginDestroysItOnce) {
    publish("Playback.Playing.New");
    int reached = 0;
    context.onAboutToBeDeleted = [&](Quarn::Plugin* p) {
        if (p != pluginAddress()) {
            return;
        }
        ++reached;
        publish("Playback.Stopped");
        EXPECT_EQ(p->retain(), 0) << "a dying object takes no new reference";
        EXPECT_EQ(p->release(), 0);
        QMetaObject::invokeMethod(window, "releaseLater", Qt::DirectConnection);
        QMetaObject::invokeMethod(window, "showFileInfo", Qt::DirectConnection);
    };
    context.onDeleted = [&](Quarn::Plugin* p) {
        if (p == pluginAddress()) {
            ++reached;
            EXPECT_EQ(Vantrel::PubSubHub::publish("Playback.Closed"), 0)
                << "the hub forgot the destroyed receiver";
        }
    };
    releaseCreator();
    advanced->calls.clear();
    closeAndRunEventLoop();
    EXPECT_EQ(reached, 2);
    EXPECT_FALSE(pluginAlive());
    EXPECT_TRUE(advanced->calls.empty()) << "the dying object ran no refresh";
}

// The host publishes from createPlugin while the plug-in's constructor
// acquires its handles: nothing is subscribed yet, so nothing runs, and the
// object comes out whole with its window hidden.
TEST(ReentrantConstruction, PublishingFromCreatePluginDuringConstruction) {
    testsupport::HookedContext context;
    namespace Names = Vantrel::InterfaceNames;
    context.registerPlugin({Names::PlaybackServices, Names::AdvancedPlayback, Names::BasicPlayback},
                           testsupport::makePlayer);
    int created = 0;
    context.onCreate = [&](Quarn::Plugin* made) {
        ++created;
        EXPECT_NE(made, nullptr);
        publish("Playback.Playing.New");
    };
    Quarn::Plugin* plugin = nullptr;
    ASSERT_EQ(testsupport::builtPluginLibrary().entry()(&context, &plugin), 0);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(created, 1) << "one player, made for the first handle, found for the second";
    QWidget* window = testsupport::windowOf(plugin);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(devhost::WindowRows::of(window).valueTexts(), kNoRows);
    context.onCreate = nullptr;

    publish("Playback.Playing.New");
    EXPECT_EQ(devhost::WindowRows::of(window).valueTexts(), kFullRows);
    Quarn::Plugin* player = context.livePlugins.head->value;
    const void* playerAddress = player;
    window->close();
    testsupport::runEventLoopOnce();
    const void* address = plugin;
    plugin->release();
    EXPECT_TRUE(context.wasDeleted(address));
    EXPECT_TRUE(context.wasDeleted(playerAddress)) << "the player made for the handles went too";
}

namespace {

// What the host does from inside one player call of a refresh.
enum class Inside {
    Publish,               // a message
    Close,                 // the user closes the window
    CloseAndRunEventLoop,  // ... and a dialog's event loop runs the give-back
    ReleaseCreator,        // the creator gives back its reference
    CloseAndLetGoOfAll,    // the give-back runs, and the host lets go of
                           // the players and of the plug-in object
};

const char* const kPlayerCalls[] = {
    "getValue64",           "queryInterface",    "getVideoRendererName",
    "getStreams",           "getVideoFourCC",    "getVideoDecoderName",
    "getAudioRendererName", "getAudioFormatTag", "getAudioDecoderName",
};

class InsideAPlayerCall : public ReentrantHostTest,
                          public testing::WithParamInterface<std::tuple<const char*, Inside>> {};

std::string insideName(Inside inside) {
    switch (inside) {
        case Inside::Publish:
            return "Publish";
        case Inside::Close:
            return "Close";
        case Inside::CloseAndRunEventLoop:
            return "CloseAndRunEventLoop";
        case Inside::ReleaseCreator:
            return "ReleaseCreator";
        case Inside::CloseAndLetGoOfAll:
            return "CloseAndLetGoOfAll";
    }
    return "";
}

}  // namespace

// Whatever the host does inside a player call, the run goes on with live
// players and ends by showing the window. What would give back the handles
// or the object meanwhile (the close's give-back, the last release) waits
// for the run's end.
TEST_P(InsideAPlayerCall, TheRunFinishesAndWhatItHeldOffFollows) {
    const std::string call = std::get<0>(GetParam());
    const Inside inside = std::get<1>(GetParam());
    bool done = false;
    int playerCalls = 0;
    // How many player calls the run had made when each player went.
    int servicesWentAfter = -1;
    int advancedWentAfter = -1;
    services->onDestroyed = [&] { servicesWentAfter = playerCalls; };
    advanced->onDestroyed = [&] { advancedWentAfter = playerCalls; };
    auto act = [&](const std::string& made) {
        ++playerCalls;
        if (done || made.compare(0, call.size() + 1, call + "(") != 0) {
            return;
        }
        done = true;
        switch (inside) {
            case Inside::Publish:
                publish("Playback.Stopped");
                break;
            case Inside::Close:
                window->close();
                break;
            case Inside::CloseAndRunEventLoop:
                closeAndRunEventLoop();
                EXPECT_EQ(services->getRefCount(), 2) << "the handles wait for the run's end";
                EXPECT_EQ(advanced->getRefCount(), 2);
                EXPECT_EQ(plugin->getRefCount(), 2);
                break;
            case Inside::ReleaseCreator:
                releaseCreator();
                break;
            case Inside::CloseAndLetGoOfAll:
                releasePlayers();
                releaseCreator();
                closeAndRunEventLoop();
                EXPECT_TRUE(pluginAlive());
                EXPECT_FALSE(context.wasDeleted(services)) << "the run still uses it";
                EXPECT_FALSE(context.wasDeleted(advanced)) << "the run still uses it";
                break;
        }
    };
    services->onCall = act;
    advanced->onCall = act;

    publish("Playback.Playing.New");
    ASSERT_TRUE(done) << call << " was never called";
    const int runCalls = playerCalls;
    EXPECT_EQ(runCalls, 10) << "the run made every call";

    if (inside == Inside::CloseAndLetGoOfAll) {
        // The give-back followed the run, and with it everything went.
        EXPECT_FALSE(pluginAlive());
        EXPECT_TRUE(context.wasDeleted(services));
        EXPECT_TRUE(context.wasDeleted(advanced));
        EXPECT_EQ(servicesWentAfter, runCalls) << "a player went while the run still used it";
        EXPECT_EQ(advancedWentAfter, runCalls) << "a player went while the run still used it";
        return;
    }
    // Every other run finished with every answer, and showed the window:
    // also one during which the user closed it.
    EXPECT_EQ(rows(), kFullRows);
    EXPECT_TRUE(window->isVisible()) << "every run ends by showing the window";
    if (inside == Inside::CloseAndRunEventLoop) {
        EXPECT_EQ(services->getRefCount(), 1) << "the give-back followed the run";
        EXPECT_EQ(advanced->getRefCount(), 1);
        EXPECT_EQ(plugin->getRefCount(), 1);
    }

    runEventLoopOnce();
    switch (inside) {
        case Inside::Publish:
            EXPECT_EQ(runs(), 2) << "the message queued one more run";
            EXPECT_EQ(plugin->getRefCount(), 2);
            break;
        case Inside::Close:
        case Inside::CloseAndRunEventLoop:
            EXPECT_EQ(services->getRefCount(), 1) << "the handles went back";
            EXPECT_EQ(advanced->getRefCount(), 1);
            EXPECT_EQ(plugin->getRefCount(), 1);
            EXPECT_TRUE(window->isVisible()) << "the give-back hides nothing";
            break;
        case Inside::ReleaseCreator:
            EXPECT_EQ(plugin->getRefCount(), 1) << "the window's own reference is left";
            EXPECT_EQ(runs(), 1);
            break;
        case Inside::CloseAndLetGoOfAll:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsideAPlayerCall,
    testing::Combine(testing::ValuesIn(kPlayerCalls),
                     testing::Values(Inside::Publish, Inside::Close, Inside::CloseAndRunEventLoop,
                                     Inside::ReleaseCreator, Inside::CloseAndLetGoOfAll)),
    [](const testing::TestParamInfo<std::tuple<const char*, Inside>>& info) {
        return std::string(std::get<0>(info.param)) + "_" + insideName(std::get<1>(info.param));
    });
