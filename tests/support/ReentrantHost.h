#pragma once

// A host that re-enters the plug-in at every moment it calls out: from the
// context's notifications and creations, from a serving plug-in's destructor
// and from inside every player call. The plug-in library is the built one,
// made through its entry point.

#include <algorithm>
#include <functional>
#include <string>

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include "devhost/context/DevPluginContext.h"
#include "devhost/session/WindowRows.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/RecordingPlayer.h"
#include "tests/support/RefreshScenarios.h"

namespace testsupport {

// The development host's context with a hook at each call it receives,
// run after the context has done its own part.
class HookedContext : public devhost::DevPluginContext {
public:
    using Hook = std::function<void(Quarn::Plugin*)>;

    std::int32_t createPlugin(Quarn::PluginInfo* info, Quarn::Plugin** out) override {
        const std::int32_t status = DevPluginContext::createPlugin(info, out);
        if (onCreate) {
            onCreate(status == 0 ? *out : nullptr);
        }
        return status;
    }
    std::int32_t pluginAboutToBeDeleted(Quarn::Plugin* plugin) override {
        DevPluginContext::pluginAboutToBeDeleted(plugin);
        if (onAboutToBeDeleted) {
            onAboutToBeDeleted(plugin);
        }
        return 0;
    }
    std::int32_t pluginDeleted(Quarn::Plugin* plugin) override {
        DevPluginContext::pluginDeleted(plugin);
        if (onDeleted) {
            onDeleted(plugin);
        }
        return 0;
    }

    // How often the context heard that `plugin` is about to go and is gone;
    // each must be once, in that order, for an object that went.
    int notificationsOf(const void* plugin, Notification::Kind kind) const {
        return static_cast<int>(
            std::count(notifications().begin(), notifications().end(), Notification{kind, plugin}));
    }

    Hook onCreate;
    Hook onAboutToBeDeleted;
    Hook onDeleted;
};

// A recording player that can act from its destructor, and checks there
// that every block it handed out came back through its allocators.
class HookedPlayer : public RecordingPlayer {
public:
    using RecordingPlayer::RecordingPlayer;
    ~HookedPlayer() override {
        EXPECT_EQ(strings.allocations(), strings.deallocations());
        EXPECT_EQ(nodes.allocations(), nodes.deallocations());
        if (onDestroyed) {
            onDestroyed();
        }
    }
    std::function<void()> onDestroyed;
};

inline Quarn::Plugin* makePlayer(Quarn::PluginContext* context) {
    return new HookedPlayer(context, fullModel());
}

// The plug-in with two players: one serving PlaybackServices, the other
// AdvancedPlayback and BasicPlayback, so that giving back one handle can
// destroy its player while the other handle is still held. The host holds
// one reference on each player until a test gives it back.
class ReentrantHostTest : public testing::Test {
protected:
    void SetUp() override {
        namespace Names = Vantrel::InterfaceNames;
        servicesRecord = context.registerPlugin({Names::PlaybackServices}, makePlayer);
        advancedRecord =
            context.registerPlugin({Names::AdvancedPlayback, Names::BasicPlayback}, makePlayer);
        services = startPlayer(servicesRecord);
        advanced = startPlayer(advancedRecord);
        ASSERT_EQ(builtPluginLibrary().entry()(&context, &plugin), 0);
        ASSERT_NE(plugin, nullptr);
        window = windowOf(plugin);
        ASSERT_EQ(advanced->getRefCount(), 2);
        ASSERT_EQ(services->getRefCount(), 2);
    }

    // Gives back whatever the test still holds; afterwards every object
    // made went exactly once.
    void TearDown() override {
        context.onCreate = context.onAboutToBeDeleted = context.onDeleted = nullptr;
        for (HookedPlayer* player : {services, advanced}) {
            if (!context.wasDeleted(player)) {
                player->onCall = nullptr;
                player->onDestroyed = nullptr;
            }
        }
        if (!context.wasDeleted(pluginAddress())) {
            window->close();
            runEventLoopOnce();
            releaseCreator();
        }
        releasePlayers();
        for (const void* object : {pluginAddress(), static_cast<const void*>(services),
                                   static_cast<const void*>(advanced)}) {
            EXPECT_EQ(context.notificationsOf(object, Notification::AboutToBeDeleted), 1);
            EXPECT_EQ(context.notificationsOf(object, Notification::Deleted), 1);
        }
    }

    using Notification = devhost::DevPluginContext::Notification;

    HookedPlayer* startPlayer(Quarn::PluginInfo* record) {
        Quarn::Plugin* made = nullptr;
        EXPECT_EQ(context.createPlugin(record, &made), 0);
        return static_cast<HookedPlayer*>(made);
    }

    // The host's own references on the players; once given back, a player
    // lives only as long as the plug-in's handles (or a run) hold it.
    void releasePlayers() {
        if (holdsPlayers) {
            holdsPlayers = false;
            services->release();
            advanced->release();
        }
    }

    void releaseCreator() {
        if (holdsCreator) {
            holdsCreator = false;
            plugin->release();
        }
    }

    // The user closes the window and the event loop runs what that queued.
    void closeAndRunEventLoop() {
        window->close();
        runEventLoopOnce();
    }

    const void* pluginAddress() const { return plugin; }
    bool pluginAlive() const { return !context.wasDeleted(pluginAddress()); }
    QStringList rows() const { return devhost::WindowRows::of(window).valueTexts(); }
    int runs() const {
        return static_cast<int>(
            std::count(advanced->calls.begin(), advanced->calls.end(), "getValue64()") +
            std::count(services->calls.begin(), services->calls.end(), "getValue64()"));
    }

    HookedContext context;
    Quarn::PluginInfo* servicesRecord = nullptr;
    Quarn::PluginInfo* advancedRecord = nullptr;
    HookedPlayer* services = nullptr;
    HookedPlayer* advanced = nullptr;
    Quarn::Plugin* plugin = nullptr;
    QWidget* window = nullptr;
    bool holdsPlayers = true;
    bool holdsCreator = true;
};

}  // namespace testsupport
