#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>

namespace devhost {

class PictureSource;

// A decoded picture to show at `seconds` from the start of the source: it
// is converted for the video area only once it is shown, at the size the
// area has then. `bytes` is what it holds of the decoder's memory.
struct QueuedPicture {
    std::shared_ptr<const PictureSource> source;
    double seconds = 0.0;
    qint64 bytes = 0;
};

// A piece of sound converted for the output: 16-bit interleaved samples that
// start at `seconds` from the start of the source and last `duration`.
struct QueuedSound {
    QByteArray samples;
    double seconds = 0.0;
    double duration = 0.0;
};

// What the decoding thread has made and the user interface has not shown or
// played yet: the pictures and the sound, each bounded on its own, so that
// neither has to be thrown away to make room for the other. Pictures are
// bounded by count (what smooth display needs), by the time they cover and
// by bytes; sound by its duration and bytes. Each side is let in while it is
// below its bounds, so it goes past them by at most one picture or one
// piece of sound; one is always let in, however large.
//
// The decoding thread never waits on a push: it waits for room on either
// side (waitForRoom), decodes for a side that has it, and pushes. The user
// interface never waits.
class PlaybackQueue {
public:
    struct Bounds {
        int pictures;
        double pictureSeconds;
        qint64 pictureBytes;
        double soundSeconds;
        qint64 soundBytes;
    };
    enum Side { Pictures = 1, Sound = 2 };

    explicit PlaybackQueue(const Bounds& bounds);

    // The decoding side. The sides of `sides` (Pictures, Sound or both) that
    // have room once one does, waiting until then; 0 once closed. A side
    // that finished never has room.
    int waitForRoom(int sides);
    // False, with the item dropped, once the queue is closed.
    bool pushPicture(QueuedPicture picture);
    bool pushSound(QueuedSound sound);
    // Nothing more will come on that side until clear().
    void finishPictures();
    void finishSound();
    // Both sides end; `failure` says why when the source ended early.
    void finish(const QString& failure = QString());

    // The showing side, never waiting. The first picture due at or before
    // `seconds`, or nothing.
    std::optional<QueuedPicture> popDuePicture(double seconds);
    std::optional<double> nextPictureDue() const;
    // The sound at the front, up to `mostBytes` of it (whole frames of
    // `frameBytes`): a piece cut from a longer one starts where it was cut.
    std::optional<QueuedSound> takeSound(qint64 mostBytes, int frameBytes);
    std::optional<double> nextSoundAt() const;
    // Drops the sound that ends at or before `seconds`; the bytes dropped.
    qint64 dropSoundBefore(double seconds);
    // Finished and nothing left on that side.
    bool picturesDrained() const;
    bool soundDrained() const;
    // Whether the side has ended: finished, with or without items left.
    bool picturesFinished() const;
    bool soundFinished() const;
    // Not finished and at its bounds: the decoding thread waits for that
    // side to be taken from.
    bool isFull(Side side) const;
    // Why the source ended early, once finished; empty when it did not.
    QString failure() const;

    // Wakes the decoding thread and refuses further pushes; clear() then
    // reopen() start over (after a seek, for another source).
    void close();
    void clear();
    void reopen();

    int pictureCount() const;
    qint64 pictureBytes() const;
    double soundSeconds() const;
    qint64 soundBytes() const;
    // The most held at once since the queue was made.
    int peakPictureCount() const;
    qint64 peakPictureBytes() const;
    double peakSoundSeconds() const;
    qint64 peakSoundBytes() const;

private:
    bool roomFor(int side) const;

    const Bounds bounds;
    mutable std::mutex lock;
    std::condition_variable room;
    std::deque<QueuedPicture> pictures;
    std::deque<QueuedSound> sound;
    qint64 heldPictureBytes = 0;
    qint64 heldSoundBytes = 0;
    double heldSoundSeconds = 0.0;
    int mostPictures = 0;
    qint64 mostPictureBytes = 0;
    double mostSoundSeconds = 0.0;
    qint64 mostSoundBytes = 0;
    bool closed = false;
    bool picturesDone = false;
    bool soundDone = false;
    QString endedEarly;
};

}  // namespace devhost
