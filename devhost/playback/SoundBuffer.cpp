#include "devhost/playback/SoundBuffer.h"

#include <algorithm>

namespace devhost {

SoundBuffer::SoundBuffer(qsizetype maxBytes) : maxBytes(maxBytes) {}

bool SoundBuffer::write(const QByteArray& block) {
    std::unique_lock<std::mutex> guard(lock);
    room.wait(guard, [&] { return closed || held.isEmpty() || held.size() < maxBytes; });
    if (closed) {
        return false;
    }
    held.append(block);
    return true;
}

QByteArray SoundBuffer::read(qsizetype most) {
    std::lock_guard<std::mutex> guard(lock);
    const qsizetype taken = std::min<qsizetype>(most, held.size());
    QByteArray block = held.left(taken);
    held.remove(0, taken);
    if (taken > 0) {
        room.notify_all();
    }
    return block;
}

void SoundBuffer::close() {
    std::lock_guard<std::mutex> guard(lock);
    closed = true;
    room.notify_all();
}

void SoundBuffer::clear() {
    std::lock_guard<std::mutex> guard(lock);
    held.clear();
    room.notify_all();
}

void SoundBuffer::reopen() {
    std::lock_guard<std::mutex> guard(lock);
    closed = false;
}

qsizetype SoundBuffer::size() const {
    std::lock_guard<std::mutex> guard(lock);
    return held.size();
}

}  // namespace devhost
