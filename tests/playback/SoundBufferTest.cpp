// The decoded sound on its way to the audio device: bounded, in order, and
// never holding the decoder back: when the device falls behind, the oldest
// sound goes, whole blocks at a time, so what is left starts on a frame.

#include <gtest/gtest.h>

#include "devhost/playback/SoundBuffer.h"

using devhost::SoundBuffer;

TEST(SoundBuffer, ReadsWhatWasWrittenInOrderAtMostAsMuchAsAsked) {
    SoundBuffer sound(1024);
    ASSERT_TRUE(sound.write("abcd"));
    ASSERT_TRUE(sound.write("efgh"));
    EXPECT_EQ(sound.read(3), "abc");
    EXPECT_EQ(sound.read(100), "defgh");
    EXPECT_EQ(sound.read(100), "");
    EXPECT_EQ(sound.size(), 0);
}

// Frames of four bytes ("f1f1"), written two to a block.
TEST(SoundBuffer, WhenFullTheOldestSoundMakesRoomAndWhatIsLeftStartsOnAFrame) {
    SoundBuffer sound(16);
    ASSERT_TRUE(sound.write("f1f1f2f2"));
    ASSERT_TRUE(sound.write("f3f3f4f4"));
    EXPECT_EQ(sound.read(4), "f1f1");
    // Twelve held and eight more: one block's worth, eight bytes, goes.
    ASSERT_TRUE(sound.write("f5f5f6f6"));
    EXPECT_EQ(sound.size(), 12);
    EXPECT_EQ(sound.dropped(), 8);
    EXPECT_EQ(sound.read(100), "f4f4f5f5f6f6");
    sound.clear();
    EXPECT_EQ(sound.dropped(), 0);

    // A block above the bound is let in whole when nothing is held, and
    // plays unless more comes.
    ASSERT_TRUE(sound.write(QByteArray(24, 'a')));
    EXPECT_EQ(sound.size(), 24);
    ASSERT_TRUE(sound.write("bbbb"));
    EXPECT_EQ(sound.read(100), QByteArray(12, 'a') + "bbbb");
    EXPECT_EQ(sound.dropped(), 12);
}

TEST(SoundBuffer, CloseRefusesWritesUntilReopened) {
    SoundBuffer sound(4);
    ASSERT_TRUE(sound.write("full"));
    sound.close();
    EXPECT_FALSE(sound.write("x"));
    sound.clear();
    EXPECT_FALSE(sound.write("y"));
    sound.reopen();
    EXPECT_TRUE(sound.write("z"));
    EXPECT_EQ(sound.read(10), "z");
}
