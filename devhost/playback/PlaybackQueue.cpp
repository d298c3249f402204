/*
 * Every member takes the one mutex, so each reading or change of the two deques, their running
 * totals and the flags is made whole. The decoding thread blocks only in waitForRoom on the
 * condition variable; popDuePicture, takeSound, dropSoundBefore, close and clear wake it once they
 * may have made room or ended its wait. Pushes neither wait nor check bounds, since the caller
 * asks for room first, and never notify, since adding cannot make room. Byte and sound-second
 * totals are kept beside the deques so the bounds test stays cheap, and the peaks survive clear.
 */
#include "devhost/playback/PlaybackQueue.h"

#include <algorithm>
#include <utility>

namespace devhost {

PlaybackQueue::PlaybackQueue(const Bounds& bounds) : bounds(bounds) {}

// Called with the lock held. A finished side never has room, and an empty side always has it,
// which is how one oversized item still gets in. With bounds of 3 pictures and 1.0 s, pictures at
// 0.0, 0.04 and 0.08 are full by count, and pictures at 0.0 and 1.0 are full by span, since 1.0 is
// not below 1.0.
bool PlaybackQueue::roomFor(int side) const {
    if (side == Pictures) {
        return !picturesDone &&
               (pictures.empty() ||
                (static_cast<int>(pictures.size()) < bounds.pictures &&
                 heldPictureBytes < bounds.pictureBytes &&
                 pictures.back().seconds - pictures.front().seconds < bounds.pictureSeconds));
    }
    return !soundDone && (sound.empty() || (heldSoundSeconds < bounds.soundSeconds &&
                                            heldSoundBytes < bounds.soundBytes));
}

int PlaybackQueue::waitForRoom(int sides) {
    std::unique_lock<std::mutex> held(lock);
    int open = 0;
    // `open` is rebuilt on each wake, so a spurious wake, or one after the other side filled,
    // never returns stale bits. With both sides asked and only sound having room, the wait ends
    // with `open` = 2.
    room.wait(held, [&] {
        open = 0;
        for (const int side : {Pictures, Sound}) {
            if ((sides & side) != 0 && roomFor(side)) {
                open |= side;
            }
        }
        return closed || open != 0;
    });
    // Closing wins over room, so a closed queue stops the decoder even when a side could take
    // more.
    return closed ? 0 : open;
}

bool PlaybackQueue::pushPicture(QueuedPicture picture) {
    const std::lock_guard<std::mutex> held(lock);
    if (closed) {
        return false;
    }
    // The peaks are taken after the push, so they include the item that went past the bounds.
    heldPictureBytes += picture.bytes;
    pictures.push_back(std::move(picture));
    mostPictures = std::max(mostPictures, static_cast<int>(pictures.size()));
    mostPictureBytes = std::max(mostPictureBytes, heldPictureBytes);
    return true;
}

bool PlaybackQueue::pushSound(QueuedSound piece) {
    const std::lock_guard<std::mutex> held(lock);
    if (closed) {
        return false;
    }
    // Bytes are counted as the size of the sample array; duration is summed as given by the piece.
    heldSoundBytes += piece.samples.size();
    heldSoundSeconds += piece.duration;
    sound.push_back(std::move(piece));
    mostSoundBytes = std::max(mostSoundBytes, heldSoundBytes);
    mostSoundSeconds = std::max(mostSoundSeconds, heldSoundSeconds);
    return true;
}

void PlaybackQueue::finishPictures() {
    const std::lock_guard<std::mutex> held(lock);
    picturesDone = true;
}

void PlaybackQueue::finishSound() {
    const std::lock_guard<std::mutex> held(lock);
    soundDone = true;
}

void PlaybackQueue::finish(const QString& failure) {
    const std::lock_guard<std::mutex> held(lock);
    picturesDone = true;
    soundDone = true;
    endedEarly = failure;
}

// Only the front is examined. Calling this repeatedly with the same clock takes each already-due
// picture in queue order; the caller counts those passed over as dropped.
std::optional<QueuedPicture> PlaybackQueue::popDuePicture(double seconds) {
    std::optional<QueuedPicture> due;
    {
        const std::lock_guard<std::mutex> held(lock);
        if (pictures.empty() || pictures.front().seconds > seconds) {
            return std::nullopt;
        }
        due = std::move(pictures.front());
        pictures.pop_front();
        heldPictureBytes -= due->bytes;
    }
    // Notified after the lock is released, so the woken decoder does not block straight away on
    // the mutex.
    room.notify_all();
    return due;
}

std::optional<double> PlaybackQueue::nextPictureDue() const {
    const std::lock_guard<std::mutex> held(lock);
    if (pictures.empty()) {
        return std::nullopt;
    }
    return pictures.front().seconds;
}

std::optional<QueuedSound> PlaybackQueue::takeSound(qint64 mostBytes, int frameBytes) {
    std::optional<QueuedSound> taken;
    {
        const std::lock_guard<std::mutex> held(lock);
        // Rounds down to whole frames. With 1000 bytes and 6-byte frames, at most 996 are taken.
        // With a limit below one frame, `most` is 0 and nothing is taken.
        const qint64 most = frameBytes > 0 ? mostBytes / frameBytes * frameBytes : mostBytes;
        if (sound.empty() || most <= 0) {
            return std::nullopt;
        }
        QueuedSound& front = sound.front();
        const qint64 size = front.samples.size();
        if (size <= most) {
            taken = std::move(front);
            sound.pop_front();
        } else {
            // The rest keeps its place in time: it starts where the piece
            // taken ends.
            const double cut = front.duration * static_cast<double>(most) / size;
            taken = QueuedSound{front.samples.left(most), front.seconds, cut};
            front.samples.remove(0, most);
            front.seconds += cut;
            front.duration -= cut;
        }
        heldSoundBytes -= taken->samples.size();
        // Reset to exactly zero when empty so floating-point remainders of the subtractions do not
        // pile up, and clamped at zero otherwise.
        heldSoundSeconds = sound.empty() ? 0.0 : std::max(0.0, heldSoundSeconds - taken->duration);
    }
    room.notify_all();
    return taken;
}

std::optional<double> PlaybackQueue::nextSoundAt() const {
    const std::lock_guard<std::mutex> held(lock);
    if (sound.empty()) {
        return std::nullopt;
    }
    return sound.front().seconds;
}

qint64 PlaybackQueue::dropSoundBefore(double seconds) {
    qint64 dropped = 0;
    {
        const std::lock_guard<std::mutex> held(lock);
        // Only pieces that end by `seconds` go. A piece straddling `seconds` stays whole and is
        // played from its start.
        while (!sound.empty() && sound.front().seconds + sound.front().duration <= seconds) {
            dropped += sound.front().samples.size();
            heldSoundBytes -= sound.front().samples.size();
            heldSoundSeconds -= sound.front().duration;
            sound.pop_front();
        }
        if (sound.empty()) {
            heldSoundSeconds = 0.0;
        }
    }
    // Wakes the decoder only when something actually left the queue.
    if (dropped > 0) {
        room.notify_all();
    }
    return dropped;
}

bool PlaybackQueue::picturesDrained() const {
    const std::lock_guard<std::mutex> held(lock);
    return picturesDone && pictures.empty();
}

bool PlaybackQueue::soundDrained() const {
    const std::lock_guard<std::mutex> held(lock);
    return soundDone && sound.empty();
}

bool PlaybackQueue::picturesFinished() const {
    const std::lock_guard<std::mutex> held(lock);
    return picturesDone;
}

bool PlaybackQueue::soundFinished() const {
    const std::lock_guard<std::mutex> held(lock);
    return soundDone;
}

// A finished side is not called full, even though roomFor gives it no room, so a waiting check
// does not mistake an ended side for a blocked one.
bool PlaybackQueue::isFull(Side side) const {
    const std::lock_guard<std::mutex> held(lock);
    const bool finished = side == Pictures ? picturesDone : soundDone;
    return !finished && !roomFor(side);
}

QString PlaybackQueue::failure() const {
    const std::lock_guard<std::mutex> held(lock);
    return endedEarly;
}

// Items and end flags are kept; from now on pushes fail and waitForRoom returns 0.
void PlaybackQueue::close() {
    {
        const std::lock_guard<std::mutex> held(lock);
        closed = true;
    }
    room.notify_all();
}

// Leaves `closed` and the peaks as they are, but forgets the end flags and the failure. The wake
// lets a waiting decoder see the emptied sides.
void PlaybackQueue::clear() {
    {
        const std::lock_guard<std::mutex> held(lock);
        pictures.clear();
        sound.clear();
        heldPictureBytes = 0;
        heldSoundBytes = 0;
        heldSoundSeconds = 0.0;
        picturesDone = false;
        soundDone = false;
        endedEarly.clear();
    }
    room.notify_all();
}

// Items are not touched here, so clear goes first when starting over.
void PlaybackQueue::reopen() {
    const std::lock_guard<std::mutex> held(lock);
    closed = false;
    // A new run of the decoder has not finished, whatever the last one did.
    picturesDone = false;
    soundDone = false;
    endedEarly.clear();
}

int PlaybackQueue::pictureCount() const {
    const std::lock_guard<std::mutex> held(lock);
    return static_cast<int>(pictures.size());
}

qint64 PlaybackQueue::pictureBytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return heldPictureBytes;
}

double PlaybackQueue::soundSeconds() const {
    const std::lock_guard<std::mutex> held(lock);
    return heldSoundSeconds;
}

qint64 PlaybackQueue::soundBytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return heldSoundBytes;
}

int PlaybackQueue::peakPictureCount() const {
    const std::lock_guard<std::mutex> held(lock);
    return mostPictures;
}

qint64 PlaybackQueue::peakPictureBytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return mostPictureBytes;
}

double PlaybackQueue::peakSoundSeconds() const {
    const std::lock_guard<std::mutex> held(lock);
    return mostSoundSeconds;
}

qint64 PlaybackQueue::peakSoundBytes() const {
    const std::lock_guard<std::mutex> held(lock);
    return mostSoundBytes;
}

}  // namespace devhost
