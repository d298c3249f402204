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

// The sound output's seconds played, mapped back to the source's time.
TEST(SoundTimeline, MapsWhatWasPlayedToTheSourcesTimeAcrossGapsAndJumps) {
    devhost::SoundTimeline timeline;
    EXPECT_FALSE(timeline.sourceTimeAt(0.0));
    timeline.append(1.0, 0.5);  // 1.0 to 1.5 of the source
    timeline.append(1.5, 0.5);  // goes on: one piece with the first
    timeline.append(5.0, 1.0);  // a jump in the sound's own times
    EXPECT_DOUBLE_EQ(timeline.written(), 2.0);
    struct Case {
        double played;
        double source;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{0.25, 1.25}, Case{0.99, 1.99}, Case{1.0, 5.0},
                         Case{1.5, 5.5}, Case{2.0, 6.0}, Case{9.0, 6.0}}) {
        EXPECT_DOUBLE_EQ(*timeline.sourceTimeAt(c.played), c.source) << "played " << c.played;
    }
    EXPECT_DOUBLE_EQ(*timeline.end(), 6.0);
    // What has played is let go; the times ahead stay as they were.
    timeline.forgetBefore(1.2);
    EXPECT_DOUBLE_EQ(*timeline.sourceTimeAt(1.5), 5.5);
    EXPECT_DOUBLE_EQ(timeline.written(), 2.0);
    timeline.clear();
    EXPECT_TRUE(timeline.empty());
    EXPECT_FALSE(timeline.end());
}
