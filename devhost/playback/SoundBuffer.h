#pragma once

#include <mutex>

#include <QByteArray>

namespace devhost {

// The sound the decoding thread has made and the audio device has not
// taken yet, as bytes of interleaved samples. Bounded, and never holding the
// decoder back: the frame queue paces decoding, so the buffer only fills
// when the device falls behind the clock (a stalled or vanished device), and
// then the oldest sound, already too late to play with its pictures, makes
// room for the newest. It goes a block at a time: blocks are whole frames of
// samples, so what is left still starts on a frame. One block is always let
// in, however large, so that a block above the bound still plays.
class SoundBuffer {
public:
    explicit SoundBuffer(qsizetype maxBytes);

    // The decoding side, never waiting. False, with the block dropped,
    // once the buffer is closed.
    bool write(const QByteArray& block);
    // The device side, never waiting: up to `most` bytes, fewer or none
    // when fewer are held.
    QByteArray read(qsizetype most);

    // Refuses further writes; clear() then reopen() start over (after a
    // seek, for another source).
    void close();
    void clear();
    void reopen();

    qsizetype size() const;
    // Bytes dropped to make room since the buffer was made or last cleared.
    qint64 dropped() const;

private:
    const qsizetype maxBytes;
    mutable std::mutex lock;
    QByteArray held;
    qint64 droppedBytes = 0;
    bool closed = false;
};

}  // namespace devhost
