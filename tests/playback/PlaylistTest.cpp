// The player window's playlist: the current item, and moving on and back
// within its ends.

#include <gtest/gtest.h>

#include "devhost/playback/Playlist.h"

using devhost::Playlist;

TEST(Playlist, MovesWithinItsEnds) {
    Playlist list;
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_FALSE(list.next());
    list.replace({"a.avi", "b.avi", "c.avi"});
    EXPECT_EQ(list.current(), "a.avi");
    EXPECT_FALSE(list.hasPrevious());
    EXPECT_FALSE(list.previous());
    EXPECT_TRUE(list.next());
    EXPECT_TRUE(list.next());
    EXPECT_EQ(list.current(), "c.avi");
    EXPECT_FALSE(list.hasNext());
    EXPECT_FALSE(list.next());
    EXPECT_EQ(list.current(), "c.avi");
    EXPECT_TRUE(list.previous());
    EXPECT_EQ(list.current(), "b.avi");
    list.replace({});
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.current(), QString());
}
