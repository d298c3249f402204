// The decoded sound on its way to the audio device: bounded, in order, and
// a decoder waiting for room is woken by the device taking sound or by a
// stop.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "devhost/playback/SoundBuffer.h"

using devhost::SoundBuffer;

namespace {

using namespace std::chrono_literals;

// Long enough for a waiting write to have gone through had it not waited.
constexpr auto kSettle = 50ms;

}  // namespace

TEST(SoundBuffer, ReadsWhatWasWrittenInOrderAtMostAsMuchAsAsked) {
    SoundBuffer sound(1024);
    ASSERT_TRUE(sound.write("abcd"));
    ASSERT_TRUE(sound.write("efgh"));
    EXPECT_EQ(sound.read(3), "abc");
    EXPECT_EQ(sound.read(100), "defgh");
    EXPECT_EQ(sound.read(100), "");
    EXPECT_EQ(sound.size(), 0);
}

TEST(SoundBuffer, AWriteWaitsWhileFullAndGoesOnOnceTheDeviceTakesSound) {
    SoundBuffer sound(8);
    // One write above the bound is let in when nothing is held.
    ASSERT_TRUE(sound.write(QByteArray(12, 'a')));
    std::future<bool> waiting = std::async(std::launch::async, [&] { return sound.write("b"); });
    EXPECT_EQ(waiting.wait_for(kSettle), std::future_status::timeout) << "wrote past the bound";
    EXPECT_EQ(sound.read(8), QByteArray(8, 'a'));
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(sound.read(100), "aaaab");
}

TEST(SoundBuffer, CloseWakesAWaitingWriteAndRefusesMoreUntilReopened) {
    SoundBuffer sound(4);
    ASSERT_TRUE(sound.write("full"));
    std::future<bool> waiting = std::async(std::launch::async, [&] { return sound.write("x"); });
    EXPECT_EQ(waiting.wait_for(kSettle), std::future_status::timeout);
    sound.close();
    EXPECT_FALSE(waiting.get());
    sound.clear();
    EXPECT_FALSE(sound.write("y"));
    sound.reopen();
    EXPECT_TRUE(sound.write("z"));
    EXPECT_EQ(sound.read(10), "z");
}
