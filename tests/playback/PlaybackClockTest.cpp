// The wall clock silent playback keeps time by.

#include <gtest/gtest.h>

#include "devhost/playback/PlaybackClock.h"

using devhost::PlaybackClock;
using std::chrono::milliseconds;

TEST(PlaybackClock, RunsFromTheFirstFrameAndStandsStillWhilePaused) {
    const PlaybackClock::Clock::time_point t0{};
    PlaybackClock clock;
    EXPECT_FALSE(clock.running());
    clock.start(2.0, t0);
    EXPECT_TRUE(clock.running());
    EXPECT_DOUBLE_EQ(clock.seconds(t0 + milliseconds(500)), 2.5);
    clock.pause(t0 + milliseconds(500));
    EXPECT_TRUE(clock.paused());
    EXPECT_DOUBLE_EQ(clock.seconds(t0 + milliseconds(5000)), 2.5);
    clock.resume(t0 + milliseconds(5000));
    EXPECT_DOUBLE_EQ(clock.seconds(t0 + milliseconds(5250)), 2.75);
    // A seek starts it again elsewhere.
    clock.reset();
    EXPECT_FALSE(clock.running());
    clock.start(10.0, t0 + milliseconds(6000));
    EXPECT_DOUBLE_EQ(clock.seconds(t0 + milliseconds(6100)), 10.1);
}
