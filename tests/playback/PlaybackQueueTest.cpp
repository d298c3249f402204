// The queue between the decoding thread and the user interface: pictures
// bounded by count, time covered and bytes, sound by duration and bytes,
// each side on its own so that a full side never keeps the other from
// filling; ordered; and a waiting producer always let go.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "devhost/playback/PlaybackQueue.h"
#include "tests/support/CaseName.h"

using devhost::PlaybackQueue;
using devhost::QueuedPicture;
using devhost::QueuedSound;

namespace {

// A picture of `side` x `side` pixels at 4 bytes a pixel (the queue only
// weighs it).
QueuedPicture pictureAt(double seconds, int side = 8) {
    QueuedPicture picture;
    picture.seconds = seconds;
    picture.bytes = static_cast<qint64>(side) * side * 4;
    return picture;
}

// `seconds` of stereo 16-bit sound at 1 kHz, so that a byte count is easy
// to read: 4 bytes a frame, 4,000 bytes a second.
QueuedSound soundAt(double at, double seconds) {
    return QueuedSound{QByteArray(static_cast<int>(seconds * 1000) * 4, 's'), at, seconds};
}

const PlaybackQueue::Bounds kRoomy = {100, 100.0, 1 << 30, 100.0, 1 << 30};

struct BoundCase {
    const char* name;
    PlaybackQueue::Bounds bounds;
    int side;      // of each picture; 0: sound pieces of a tenth of a second
    double step;   // seconds between items
    int admitted;  // items let in before the side has no room
};

class QueueBounds : public testing::TestWithParam<BoundCase> {};

}  // namespace

TEST_P(QueueBounds, AdmitsUpToItsBoundThenHasNoRoomUntilOneIsTaken) {
    const BoundCase& c = GetParam();
    PlaybackQueue queue(c.bounds);
    const int side = c.side > 0 ? PlaybackQueue::Pictures : PlaybackQueue::Sound;
    const auto push = [&](int i) {
        return c.side > 0 ? queue.pushPicture(pictureAt(i * c.step, c.side))
                          : queue.pushSound(soundAt(i * c.step, 0.1));
    };
    for (int i = 0; i < c.admitted; ++i) {
        ASSERT_EQ(queue.waitForRoom(side), side) << "item " << i;
        ASSERT_TRUE(push(i));
    }
    std::atomic<int> open{-1};
    std::thread producer([&] { open = queue.waitForRoom(side); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(open, -1) << "room past the bound";
    // The other side still has room: a full side holds only itself back.
    const int other =
        side == PlaybackQueue::Pictures ? PlaybackQueue::Sound : PlaybackQueue::Pictures;
    EXPECT_EQ(queue.waitForRoom(PlaybackQueue::Pictures | PlaybackQueue::Sound), other);
    if (c.side > 0) {
        ASSERT_TRUE(queue.popDuePicture(1e9));
    } else {
        ASSERT_TRUE(queue.takeSound(1 << 30, 4));
    }
    producer.join();
    EXPECT_EQ(open, side);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, QueueBounds,
    testing::Values(
        BoundCase{"pictures by count", {3, 100.0, 1 << 30, 1.0, 1 << 30}, 8, 0.04, 3},
        BoundCase{"pictures by bytes", {100, 100.0, 3 * 64 * 64 * 4, 1.0, 1 << 30}, 64, 0.04, 3},
        BoundCase{
            "one picture above the byte bound", {100, 100.0, 1024, 1.0, 1 << 30}, 64, 0.04, 1},
        BoundCase{"pictures by the time they cover", {100, 1.0, 1 << 30, 1.0, 1 << 30}, 8, 0.4, 4},
        BoundCase{
            "a slide show's pictures one at a time", {3, 1.0, 1 << 30, 1.0, 1 << 30}, 8, 2.0, 2},
        BoundCase{"sound by duration", {3, 1.0, 1 << 30, 0.5, 1 << 30}, 0, 0.1, 5},
        BoundCase{"sound by bytes", {3, 1.0, 1 << 30, 100.0, 1200}, 0, 0.1, 3}),
    testsupport::caseName<BoundCase>);

TEST(PlaybackQueue, GivesPicturesOnlyWhenDueInOrder) {
    PlaybackQueue queue(kRoomy);
    for (double seconds : {0.0, 0.04, 0.08}) {
        ASSERT_TRUE(queue.pushPicture(pictureAt(seconds)));
    }
    EXPECT_EQ(queue.nextPictureDue(), 0.0);
    EXPECT_FALSE(queue.popDuePicture(-0.01));
    EXPECT_EQ(queue.popDuePicture(0.05)->seconds, 0.0);
    EXPECT_EQ(queue.popDuePicture(0.05)->seconds, 0.04);
    EXPECT_FALSE(queue.popDuePicture(0.05));
    EXPECT_FALSE(queue.picturesDrained());
    queue.finishPictures();
    EXPECT_FALSE(queue.picturesDrained()) << "a picture is still to show";
    EXPECT_EQ(queue.popDuePicture(1.0)->seconds, 0.08);
    EXPECT_TRUE(queue.picturesDrained());
    EXPECT_FALSE(queue.soundDrained()) << "the sound side goes on";
    EXPECT_EQ(queue.waitForRoom(PlaybackQueue::Pictures | PlaybackQueue::Sound),
              PlaybackQueue::Sound)
        << "a finished side has no room";
    // The next run of the decoder starts unfinished, even with nothing
    // cleared.
    queue.reopen();
    EXPECT_FALSE(queue.picturesDrained());
}

TEST(PlaybackQueue, SoundIsTakenInPiecesThatKeepTheirTime) {
    PlaybackQueue queue(kRoomy);
    ASSERT_TRUE(queue.pushSound(soundAt(2.0, 0.5)));  // 2,000 bytes
    ASSERT_TRUE(queue.pushSound(soundAt(2.5, 0.5)));
    EXPECT_DOUBLE_EQ(queue.soundSeconds(), 1.0);
    // Whole frames only: 1,001 bytes are 250 frames.
    const std::optional<QueuedSound> first = queue.takeSound(1001, 4);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 1000);
    EXPECT_DOUBLE_EQ(first->seconds, 2.0);
    EXPECT_DOUBLE_EQ(first->duration, 0.25);
    EXPECT_DOUBLE_EQ(*queue.nextSoundAt(), 2.25);
    EXPECT_EQ(queue.soundBytes(), 3000);
    // Sound that ends before a moment is dropped whole, never cut.
    EXPECT_EQ(queue.dropSoundBefore(2.6), 1000);
    EXPECT_DOUBLE_EQ(*queue.nextSoundAt(), 2.5);
    queue.finishSound();
    EXPECT_FALSE(queue.soundDrained());
    EXPECT_EQ(queue.takeSound(1 << 20, 4)->samples.size(), 2000);
    EXPECT_TRUE(queue.soundDrained());
    EXPECT_FALSE(queue.takeSound(1 << 20, 4));
}

TEST(PlaybackQueue, ClosingLetsAWaitingProducerGoAndRefusesMore) {
    PlaybackQueue queue({1, 1.0, 1 << 20, 0.1, 1 << 20});
    ASSERT_TRUE(queue.pushPicture(pictureAt(0.0)));
    ASSERT_TRUE(queue.pushSound(soundAt(0.0, 0.1)));
    std::atomic<int> answer{-1};
    std::thread producer(
        [&] { answer = queue.waitForRoom(PlaybackQueue::Pictures | PlaybackQueue::Sound); });
    queue.close();
    producer.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(queue.pushPicture(pictureAt(2.0)));
    EXPECT_FALSE(queue.pushSound(soundAt(2.0, 0.1)));
    queue.clear();
    queue.reopen();
    EXPECT_EQ(queue.pictureCount(), 0);
    EXPECT_EQ(queue.pictureBytes(), 0);
    EXPECT_EQ(queue.soundBytes(), 0);
    EXPECT_TRUE(queue.pushPicture(pictureAt(3.0)));
}

TEST(PlaybackQueue, ProducerAndConsumerOnTwoThreadsLoseNothing) {
    constexpr int kItems = 2000;
    PlaybackQueue queue({4, 100.0, 4 * 16 * 16 * 4, 0.4, 1 << 20});
    std::thread producer([&] {
        int pictures = 0;
        int pieces = 0;
        while (pictures < kItems || pieces < kItems) {
            const int open = queue.waitForRoom(PlaybackQueue::Pictures | PlaybackQueue::Sound);
            ASSERT_NE(open, 0);
            if ((open & PlaybackQueue::Pictures) != 0 && pictures < kItems) {
                ASSERT_TRUE(queue.pushPicture(pictureAt(pictures++, 16)));
                if (pictures == kItems) {
                    queue.finishPictures();
                }
            }
            if ((open & PlaybackQueue::Sound) != 0 && pieces < kItems) {
                ASSERT_TRUE(queue.pushSound(soundAt(pieces++ * 0.1, 0.1)));
                if (pieces == kItems) {
                    queue.finishSound();
                }
            }
        }
    });
    int pictures = 0;
    qint64 soundBytes = 0;
    double last = -1.0;
    double heard = -1.0;
    while (!queue.picturesDrained() || !queue.soundDrained()) {
        if (std::optional<QueuedPicture> picture = queue.popDuePicture(kItems)) {
            EXPECT_GT(picture->seconds, last);
            last = picture->seconds;
            ++pictures;
        }
        if (std::optional<QueuedSound> piece = queue.takeSound(240, 4)) {
            EXPECT_GT(piece->seconds, heard);
            heard = piece->seconds;
            soundBytes += piece->samples.size();
        }
    }
    producer.join();
    EXPECT_EQ(pictures, kItems);
    EXPECT_EQ(soundBytes, kItems * 400);
    EXPECT_LE(queue.peakPictureCount(), 4);
    EXPECT_LE(queue.peakPictureBytes(), 4 * 16 * 16 * 4);
    EXPECT_LT(queue.peakSoundSeconds(), 0.4 + 0.1 + 1e-9);
}
