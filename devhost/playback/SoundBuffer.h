#pragma once

#include <condition_variable>
#include <mutex>

#include <QByteArray>

namespace devhost {

// The sound the decoding thread has made and the audio device has not
// taken yet, as bytes of interleaved samples. Bounded: a decoder ahead of
// the device waits for room, so memory stays at the bound however long the
// source. One write is always let in, however large, so that a block above
// the bound still plays.
class SoundBuffer {
public:
    explicit SoundBuffer(qsizetype maxBytes);

    // The decoding side: waits for room. False, with the block dropped,
    // once the buffer is closed.
    bool write(const QByteArray& block);
    // The device side, never waiting: up to `most` bytes, fewer or none
    // when fewer are held.
    QByteArray read(qsizetype most);

    // Wakes a waiting write and refuses further ones; clear() then reopen()
    // start over (after a seek, for another source).
    void close();
    void clear();
    void reopen();

    qsizetype size() const;

private:
    const qsizetype maxBytes;
    mutable std::mutex lock;
    std::condition_variable room;
    QByteArray held;
    bool closed = false;
};

}  // namespace devhost
