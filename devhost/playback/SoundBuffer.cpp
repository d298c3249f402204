/*
 * Writes never wait for room: while the bytes held plus the new block exceed the bound, the oldest
 * bytes are evicted, and reads take whatever is held. One mutex covers every member.
 */
#include "devhost/playback/SoundBuffer.h"

#include <algorithm>

namespace devhost {

SoundBuffer::SoundBuffer(qsizetype maxBytes) : maxBytes(maxBytes) {}

bool SoundBuffer::write(const QByteArray& block) {
    const std::lock_guard<std::mutex> guard(lock);
    if (closed) {
        return false;
    }
    // Whole blocks' worth from the front: what is held and the block are
    // both whole frames, so the front stays on a frame.
    while (!held.isEmpty() && !block.isEmpty() && held.size() + block.size() > maxBytes) {
        const qsizetype gone = std::min(held.size(), block.size());
        held.remove(0, gone);
        droppedBytes += gone;
    }
    held.append(block);
    return true;
}

QByteArray SoundBuffer::read(qsizetype most) {
    const std::lock_guard<std::mutex> guard(lock);
    const qsizetype taken = std::min<qsizetype>(most, held.size());
    QByteArray block = held.left(taken);
    held.remove(0, taken);
    return block;
}

void SoundBuffer::close() {
    const std::lock_guard<std::mutex> guard(lock);
    closed = true;
}

// Resets the dropped count too, but not `closed`.
void SoundBuffer::clear() {
    const std::lock_guard<std::mutex> guard(lock);
    held.clear();
    droppedBytes = 0;
}

void SoundBuffer::reopen() {
    const std::lock_guard<std::mutex> guard(lock);
    closed = false;
}

qsizetype SoundBuffer::size() const {
    const std::lock_guard<std::mutex> guard(lock);
    return held.size();
}

qint64 SoundBuffer::dropped() const {
    const std::lock_guard<std::mutex> guard(lock);
    return droppedBytes;
}

}  // namespace devhost
