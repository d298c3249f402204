// The queue between the decoding thread and the user interface: bounded by
// count and by bytes, ordered, and a waiting producer always let go.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "devhost/playback/FrameQueue.h"
#include "tests/support/CaseName.h"

using devhost::DecodedFrame;
using devhost::FrameQueue;

namespace {

// With side above 0, the frame carries a side-by-side RGB32 picture at four bytes a pixel, so side
// 64 holds 16384 bytes. Side 0 leaves the picture null.
DecodedFrame frameAt(double seconds, int side = 0) {
    DecodedFrame frame;
    frame.seconds = seconds;
    if (side > 0) {
        frame.picture = QImage(side, side, QImage::Format_RGB32);
    }
    return frame;
}

// Each case fills the queue to admitted and expects the next push to wait. For example, "by bytes"
// allows 3*64*64*4 = 49152 bytes, which is three 16384-byte frames, long before its count bound of
// 100 is reached.
struct BoundCase {
    const char* name;
    int maxFrames;
    qint64 maxBytes;
    int side;      // of each frame's picture; 0: no picture
    int admitted;  // frames let in before a push would wait
};

class FrameQueueBounds : public testing::TestWithParam<BoundCase> {};

}  // namespace

TEST_P(FrameQueueBounds, AdmitsUpToItsBoundThenWaitsForRoom) {
    const BoundCase& c = GetParam();
    FrameQueue queue(c.maxFrames, c.maxBytes);
    for (int i = 0; i < c.admitted; ++i) {
        ASSERT_TRUE(queue.push(frameAt(i, c.side)));
    }
    std::atomic<bool> pushed{false};
    // The thread captures by reference and blocks in push, and the 50 ms sleep gives it time to
    // reach that wait before pushed is checked.
    std::thread producer([&] { pushed = queue.push(frameAt(c.admitted, c.side)); });
    // Taking one frame off makes room for the waiting one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed) << "a push went past the bound";
    // The oldest frame is stamped 0 seconds, so it is due at 0.0, and popping it frees room for
    // the waiting push.
    ASSERT_TRUE(queue.popDue(0.0));
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.count(), c.admitted);
    // Allowing one whole frame covers "one frame above the byte bound": with only 1024 bytes
    // allowed, a single 16384-byte frame is still let in, so the peak reaches 16384.
    EXPECT_LE(queue.peakBytes(), std::max<qint64>(c.maxBytes, frameAt(0, c.side).bytes()));
}

INSTANTIATE_TEST_SUITE_P(Bounds, FrameQueueBounds,
                         testing::Values(BoundCase{"by count", 3, 1 << 30, 8, 3},
                                         BoundCase{"by bytes", 100, 3 * 64 * 64 * 4, 64, 3},
                                         BoundCase{"one frame above the byte bound", 100, 1024, 64,
                                                   1},
                                         BoundCase{"moments without pictures", 2, 0, 0, 2}),
                         testsupport::caseName<BoundCase>);

TEST(FrameQueue, GivesFramesOnlyWhenDueInOrder) {
    FrameQueue queue(8, 1 << 20);
    for (double seconds : {0.0, 0.04, 0.08}) {
        ASSERT_TRUE(queue.push(frameAt(seconds)));
    }
    EXPECT_EQ(queue.nextDue(), 0.0);
    // -0.01 is earlier than the first frame's 0.0, so nothing is due yet.
    EXPECT_FALSE(queue.popDue(-0.01));
    EXPECT_EQ(queue.popDue(0.05)->seconds, 0.0);
    EXPECT_EQ(queue.popDue(0.05)->seconds, 0.04);
    // The third frame's 0.08 is later than 0.05, so it stays queued.
    EXPECT_FALSE(queue.popDue(0.05));
    EXPECT_FALSE(queue.drained());
    queue.finish();
    EXPECT_FALSE(queue.drained()) << "a frame is still to show";
    EXPECT_EQ(queue.popDue(1.0)->seconds, 0.08);
    EXPECT_TRUE(queue.drained());
    // The next run of the decoder starts unfinished, even with nothing
    // cleared.
    queue.reopen();
    EXPECT_FALSE(queue.drained());
}

TEST(FrameQueue, ClosingLetsAWaitingProducerGoAndRefusesMore) {
    FrameQueue queue(1, 1 << 20);
    ASSERT_TRUE(queue.push(frameAt(0.0)));
    std::atomic<int> answer{-1};
    std::thread producer([&] { answer = queue.push(frameAt(1.0)) ? 1 : 0; });
    // The one-frame queue is full, so the producer's push can only return through close, and it
    // must then answer false or join would hang.
    queue.close();
    producer.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(queue.push(frameAt(2.0)));
    queue.clear();
    queue.reopen();
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(queue.bytes(), 0);
    EXPECT_TRUE(queue.push(frameAt(3.0)));
}

TEST(FrameQueue, ProducerAndConsumerOnTwoThreadsLoseNothing) {
    constexpr int kFrames = 2000;
    // 4096 bytes is exactly four 16x16 RGB32 frames, so the count bound and the byte bound bind
    // together.
    FrameQueue queue(4, 4 * 16 * 16 * 4);
    std::thread producer([&] {
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(queue.push(frameAt(i, 16)));
        }
        queue.finish();
    });
    int taken = 0;
    double last = -1.0;
    while (!queue.drained()) {
        // Passing 2000 as the time makes every frame, stamped 0 to 1999, due at once, so the loop
        // only waits on the producer. drained() ends the loop once finish() has been called and
        // every frame is taken.
        if (std::optional<DecodedFrame> frame = queue.popDue(kFrames)) {
            EXPECT_GT(frame->seconds, last);
            last = frame->seconds;
            ++taken;
        }
    }
    producer.join();
    EXPECT_EQ(taken, kFrames);
    EXPECT_LE(queue.peakBytes(), 4 * 16 * 16 * 4);
}
