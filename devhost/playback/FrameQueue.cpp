/*
 * Holds decoded frames between a decoding thread that blocks in push and a showing thread that
 * only polls popDue, all under one mutex. The condition variable is woken whenever a frame leaves,
 * the queue is emptied or it is closed. A seek or a new source goes close(), clear(), reopen().
 * close releases a blocked push, which then returns false and drops its frame. reopen lets pushes
 * in again with the finished flag and the failure text reset.
 */
#include "devhost/playback/FrameQueue.h"

#include <algorithm>
#include <utility>

namespace devhost {

FrameQueue::FrameQueue(int maxFrames, qint64 maxBytes) : maxFrames(maxFrames), maxBytes(maxBytes) {}

bool FrameQueue::push(DecodedFrame frame) {
    std::unique_lock<std::mutex> held(lock);
    const qint64 size = frame.bytes();
    // An empty queue always admits the frame; otherwise both bounds must hold after adding it. For
    // example, with maxBytes 100 and 60 bytes held, a 50-byte frame waits until a pop brings the
    // held bytes down to 50 or less.
    room.wait(held, [&] {
        return closed || frames.empty() ||
               (static_cast<int>(frames.size()) < maxFrames && heldBytes + size <= maxBytes);
    });
    if (closed) {
        return false;
    }
    heldBytes += size;
    // mostBytes never falls on pop or clear, so it is the high-water mark over the queue's whole
    // life.
    mostBytes = std::max(mostBytes, heldBytes);
    frames.push_back(std::move(frame));
    return true;
}

void FrameQueue::finish(const QString& failure) {
    const std::lock_guard<std::mutex> held(lock);
    finished = true;
    endedEarly = failure;
}

std::optional<DecodedFrame> FrameQueue::popDue(double seconds) {
    std::optional<DecodedFrame> due;
    {
        const std::lock_guard<std::mutex> held(lock);
        if (frames.empty() || frames.front().seconds > seconds) {
            return std::nullopt;
        }
        due = std::move(frames.front());
        frames.pop_front();
        heldBytes -= due->bytes();
    }
    // Notified after the lock is released, so a woken push can take the mutex at once.
    room.notify_all();
    return due;
}

std::optional<double> FrameQueue::nextDue() const {
    const std::lock_guard<std::mutex> held(lock);
    if (frames.empty()) {
        return std::nullopt;
    }
    return frames.front().seconds;
}

bool FrameQueue::drained() const {
    const std::lock_guard<std::mutex> held(lock);
    return finished && frames.empty();
}

QString FrameQueue::failure() const {
    const std::lock_guard<std::mutex> held(lock);
    return endedEarly;
}

void FrameQueue::close() {
    {
        const std::lock_guard<std::mutex> held(lock);
        closed = true;
    }
    room.notify_all();
}

void FrameQueue::clear() {
    {
        const std::lock_guard<std::mutex> held(lock);
        frames.clear();
        heldBytes = 0;
        finished = false;
        endedEarly.clear();
    }
    room.notify_all();
}

void FrameQueue::reopen() {
    const std::lock_guard<std::mutex> held(lock);
    closed = false;
    // A new run of the decoder has not finished, whatever the last one did.
    finished = false;
    endedEarly.clear();
}

int FrameQueue::count() const {
    const std::lock_guard<std::mutex> held(lock);
    return static_cast<int>(frames.size());
}

qint64 FrameQueue::bytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return heldBytes;
}

qint64 FrameQueue::peakBytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return mostBytes;
}

}  // namespace devhost
