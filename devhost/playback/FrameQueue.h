#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <QString>

#include "devhost/playback/DecodedFrame.h"

namespace devhost {

// The frames the decoding thread has made and the user interface has not
// shown yet. Bounded by count and by bytes, so a decoder racing ahead of the
// clock waits instead of filling memory; one frame is always let in, however
// large, so that a picture above the byte bound still plays.
class FrameQueue {
public:
    FrameQueue(int maxFrames, qint64 maxBytes);

    // The decoding side: waits for room. False, with the frame dropped, once
    // the queue is closed.
    bool push(DecodedFrame frame);
    // Nothing more will come until clear(); `failure` says why when the
    // source ended early.
    void finish(const QString& failure = QString());

    // The showing side, never waiting: the first frame due at or before
    // `seconds`, or nothing.
    std::optional<DecodedFrame> popDue(double seconds);
    // When the next frame is due, or nothing when none is queued.
    std::optional<double> nextDue() const;
    // Finished and nothing left to show.
    bool drained() const;
    // Why the source ended early, once finished; empty when it did not.
    QString failure() const;

    // Wakes a waiting push and refuses further ones; clear() then reopen()
    // start over (after a seek, for another source).
    void close();
    void clear();
    void reopen();

    int count() const;
    qint64 bytes() const;
    // The most bytes held at once since it was made.
    qint64 peakBytes() const;

private:
    const int maxFrames;
    const qint64 maxBytes;
    mutable std::mutex lock;
    std::condition_variable room;
    std::deque<DecodedFrame> frames;
    qint64 heldBytes = 0;
    qint64 mostBytes = 0;
    bool closed = false;
    bool finished = false;
    QString endedEarly;
};

}  // namespace devhost
