#include "devhost/playback/PlaybackEngine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <utility>

#include "devhost/playback/MediaDecoder.h"
#include "devhost/player/MediaInput.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

namespace {

// The timer wakes when the next picture is due, and between pictures often
// enough to keep the sound output fed (it holds 100 ms or more); each wake
// costs a few locks and calls into the sound server, so it does not come
// more often than that.
constexpr int kShortestWakeMs = 2;
constexpr int kSoundWakeMs = 40;
// Playing with nothing due sooner: the last picture held, or pictures far
// apart.
constexpr int kLongestWakeMs = 100;
// While nothing is due (paused, or the first picture still to come).
constexpr int kIdleWakeMs = 10;

// How far the clock may be from the sound output's reading before it is set
// to it: the reading itself moves in steps of what the output takes at once.
constexpr double kClockTolerance = 0.02;

// Sound that starts this much after the last written ends leaves a gap
// filled with silence; less is the usual unevenness of sound's times.
constexpr double kGapTolerance = 0.03;

// How often the time shown moves while no picture marks it (sound alone).
constexpr double kPositionStep = 0.1;

// The window's pictures must fit in what the decoders' budget leaves them.
static_assert(PlaybackEngine::kQueuedPictures + 2 <= MediaInput::kPicturesHeldBesideDecoder,
              "the pictures queued, shown and being converted are counted beside the decoder's");

constexpr int kBothSides = PlaybackQueue::Pictures | PlaybackQueue::Sound;

}  // namespace

PlaybackEngine::PlaybackEngine(QObject* parent) : QObject(parent), audio(new AudioOutput(this)) {
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setSingleShot(true);
    ticker.setInterval(kShortestWakeMs);
    connect(&ticker, &QTimer::timeout, this, &PlaybackEngine::present);
}

PlaybackEngine::~PlaybackEngine() {
    close();
}

bool PlaybackEngine::open(SourceBytes source, const QString& name, QString& error) {
    close();
    std::unique_ptr<MediaDecoder> opened = MediaDecoder::open(std::move(source), name, error);
    if (!opened) {
        return false;
    }
    decoder = std::move(opened);
    decoder->decodeSoundFor(audio->rate(), audio->channels());
    hasSound = decoder->hasSound();
    decoder->beginPlayback(&cancel);
    return true;
}

PlayerModel PlaybackEngine::model() const {
    if (!decoder) {
        return PlayerModel();
    }
    PlayerModel model = decoder->model();
    model.audioRendererName = audio->rendererName().toStdString();
    return model;
}

double PlaybackEngine::duration() const {
    return decoder ? decoder->duration() : 0.0;
}

qint64 PlaybackEngine::peakDecodedPictureBytes() const {
    return decoder ? decoder->peakPictureBytes() : 0;
}

void PlaybackEngine::play() {
    if (!decoder) {
        return;
    }
    if (atEnd) {
        seek(0.0);
    } else if (!decoding.joinable()) {
        startDecoding(-1.0);
    }
    clock.resume();
    audio->resume();
    lastAdvance = PlaybackClock::Clock::now();
    playing = true;
    ticker.start();
}

void PlaybackEngine::pause() {
    clock.pause();
    audio->suspend();
    playing = false;
}

void PlaybackEngine::seek(double seconds) {
    if (!decoder) {
        return;
    }
    discardInFlight();
    shown = seconds;
    startDecoding(seconds < 0.0 ? 0.0 : seconds);
    ticker.start();
}

void PlaybackEngine::close() {
    discardInFlight();
    [[maybe_unused]] const bool hadSource = decoder != nullptr;
    decoder.reset();
    ticker.stop();
    playing = false;
    hasSound = false;
    shown = 0.0;
    skippedSoFar = 0;
    picturesShown = 0;
    picturesDropped = 0;
    soundPlayedBefore = 0.0;
    shownSource.reset();
    emit pictureChanged(QImage());
#ifdef __GLIBC__
    // The allocator keeps what a source's pictures and packets took for
    // reuse, and over a playlist that grows to what the largest took; given
    // back now, each item starts from what the host itself holds.
    if (hadSource) {
        malloc_trim(0);
    }
#endif
}

void PlaybackEngine::showIn(QSize size) {
    if (size == area) {
        return;
    }
    area = size;
    if (shownSource) {
        const QImage picture = converter.convert(shownSource->frame(), area);
        if (!picture.isNull()) {
            emit pictureChanged(picture);
        }
    }
}

// What a seek and a close both let go: the decoding thread, what it made
// that is not shown or heard yet, and where the clock and the end stood.
void PlaybackEngine::discardInFlight() {
    stopDecoding();
    queue.clear();
    soundDropSaid = false;
    audio->reset();
    soundPlayedBefore += soundPlayedNow;
    soundPlayedNow = 0.0;
    lastPlayed = 0.0;
    timeline.clear();
    clock.reset();
    atEnd = false;
    lastPictureAt.reset();
    pictureInterval = 0.0;
}

void PlaybackEngine::startDecoding(double from) {
    queue.reopen();
    decoding = std::thread([this, from] { decode(from); });
}

void PlaybackEngine::stopDecoding() {
    cancel = true;
    queue.close();
    if (decoding.joinable()) {
        decoding.join();
    }
    cancel = false;
}

// The decoding thread: it decodes for whichever queue has room, and waits
// while neither has.
void PlaybackEngine::decode(double from) {
    if (from >= 0.0 && !decoder->seek(from)) {
        seekFailed = true;
    }
    MediaDecoder::Output out;
    int sides = kBothSides;
    while (!cancel) {
        int ended = 0;
        if (decoder->picturesEnded()) {
            queue.finishPictures();
            ended |= PlaybackQueue::Pictures;
        }
        if (decoder->soundEnded()) {
            queue.finishSound();
            ended |= PlaybackQueue::Sound;
        }
        if (ended == kBothSides) {
            queue.finish();
            return;
        }
        const int wanted = (sides & ~ended) != 0 ? sides & ~ended : kBothSides;
        const int open = queue.waitForRoom(wanted);
        if (open == 0) {
            return;
        }
        const MediaDecoder::Step step = decoder->next(open, out);
        skippedSoFar = decoder->skipped();
        switch (step) {
            case MediaDecoder::Step::Picture:
                if (!queue.pushPicture(std::move(out.picture))) {
                    return;
                }
                sides = kBothSides;
                break;
            case MediaDecoder::Step::Sound:
                if (!queue.pushSound(std::move(out.sound))) {
                    return;
                }
                sides = kBothSides;
                break;
            case MediaDecoder::Step::Blocked:
                // What was asked for waits behind packets of the other side:
                // room there comes first.
                sides = kBothSides & ~open;
                break;
            case MediaDecoder::Step::End:
                queue.finish();
                return;
            case MediaDecoder::Step::Failed:
                // A stop's interruption is not the source's fault.
                queue.finish(!cancel ? decoder->failure() : QString());
                return;
        }
    }
}

bool PlaybackEngine::startClock() {
    const std::optional<double> firstPicture = queue.nextPictureDue();
    const std::optional<double> firstSound = hasSound ? queue.nextSoundAt() : std::nullopt;
    // A side that fills its queue before the other has anything (sound or
    // pictures that start late, or wait behind the other's packets) starts
    // without it: the decoder waits for it to be taken from.
    const bool picturesReady = firstPicture || queue.picturesFinished() ||
                               (hasSound && queue.isFull(PlaybackQueue::Sound));
    const bool soundReady =
        !hasSound || firstSound || queue.soundFinished() || queue.isFull(PlaybackQueue::Pictures);
    if (!picturesReady || !soundReady || (!firstPicture && !firstSound)) {
        return false;
    }
    // The first picture sets the time, so that one is shown at once (also
    // while paused, after a seek); sound that starts before it takes the
    // clock back once it plays.
    const double start = firstPicture ? *firstPicture : *firstSound;
    clock.start(start);
    lastAdvance = PlaybackClock::Clock::now();
    return true;
}

void PlaybackEngine::feedSound() {
    const int frame = audio->frameBytes();
    const int rate = audio->rate();
    qint64 room = audio->room();
    while (room >= frame) {
        const std::optional<double> next = queue.nextSoundAt();
        if (!next) {
            return;
        }
        const double writtenEnd = timeline.end().value_or(clock.seconds());
        const double gap = *next - writtenEnd;
        if (gap > kGapTolerance && gap <= kLongestSilence) {
            const qint64 frames =
                std::min<qint64>(room / frame, static_cast<qint64>(std::ceil(gap * rate)));
            const qint64 taken = audio->write(QByteArray(frames * frame, '\0'));
            timeline.append(writtenEnd, static_cast<double>(taken / frame) / rate);
            if (taken < frames * frame) {
                return;
            }
            room -= taken;
            continue;
        }
        const std::optional<QueuedSound> piece = queue.takeSound(room, frame);
        if (!piece) {
            return;
        }
        // What a device takes short of what it offered is lost; the
        // timeline notes only what it took, so that it still maps what was
        // played to the source's time.
        const qint64 taken = audio->write(piece->samples);
        timeline.append(piece->seconds, static_cast<double>(taken / frame) / rate);
        if (taken < piece->samples.size()) {
            return;
        }
        room -= taken;
    }
}

bool PlaybackEngine::followSound() {
    const PlaybackClock::Clock::time_point now = PlaybackClock::Clock::now();
    const double played = audio->playedSeconds();
    soundPlayedNow = played;
    if (played > lastPlayed + 1e-4 || !playing) {
        lastAdvance = now;
    }
    lastPlayed = std::max(lastPlayed, played);
    // Sound the output holds, or sound waiting for it to make room: either
    // way it is the output's turn, and the pictures wait for it. Sound that
    // has not come yet (a slow decoder, a gap) does not hold them up.
    const bool holding = timeline.written() - played > 0.002 || queue.soundBytes() > 0;
    const bool stalled =
        holding && std::chrono::duration<double>(now - lastAdvance).count() > kSoundStallSeconds;
    soundHoldsClock = holding && !stalled;
    if (holding && !stalled) {
        const std::optional<double> heard = timeline.sourceTimeAt(played);
        if (heard && std::abs(*heard - clock.seconds(now)) > kClockTolerance) {
            clock.start(*heard, now);
        }
    }
    timeline.forgetBefore(played);
    if (stalled) {
        // The output takes nothing: the pictures go on by the wall clock,
        // and the sound whose time they passed is dropped rather than
        // holding the decoder back.
        if (queue.dropSoundBefore(clock.seconds(now)) > 0 && !soundDropSaid) {
            soundDropSaid = true;
            emit problem("the sound device fell behind; sound too late to play was dropped");
        }
    }
    return queue.soundDrained() && (!holding || stalled);
}

void PlaybackEngine::showDuePictures() {
    std::optional<QueuedPicture> latest;
    // Pictures whose time passed while the user interface was busy are
    // dropped, all but the newest.
    while (const std::optional<double> next = queue.nextPictureDue()) {
        if (!soundHoldsClock && leaps(*next, latest ? latest->seconds : lastPictureAt)) {
            if (latest) {
                // What was due is shown first; the leap is taken next turn.
                break;
            }
            clock.start(*next);
        }
        std::optional<QueuedPicture> due = queue.popDuePicture(clock.seconds());
        if (!due) {
            break;
        }
        if (latest) {
            ++picturesDropped;
        }
        latest = std::move(due);
    }
    if (latest) {
        // Converted only now, at the size the area has now: a picture whose
        // time passed is never converted at all.
        const QImage picture = converter.convert(latest->source->frame(), area);
        if (picture.isNull()) {
            ++picturesDropped;
        } else {
            ++picturesShown;
            shownSource = std::move(latest->source);
            emit pictureChanged(picture);
        }
        // The last picture stays as long as the one before it did, so that
        // a slide show's last slide is seen.
        if (lastPictureAt) {
            pictureInterval = std::clamp(latest->seconds - *lastPictureAt, 0.0, kLongestSilence);
        }
        lastPictureAt = latest->seconds;
        shown = latest->seconds;
        emit positionChanged(shown);
        return;
    }
    // Sound alone, or the sound that plays on after the last picture: the
    // time shown is the clock's.
    if (playing && queue.picturesDrained()) {
        const double now = clock.seconds();
        if (std::abs(now - shown) >= kPositionStep) {
            shown = now;
            emit positionChanged(shown);
        }
    }
}

void PlaybackEngine::present() {
    if (!decoder) {
        return;
    }
    if (audio->deviceLost()) {
        // What the device held is gone with it; the rest goes to the
        // silent output, from where the clock stands.
        soundPlayedBefore += soundPlayedNow;
        soundPlayedNow = 0.0;
        lastPlayed = 0.0;
        timeline.clear();
        emit problem("the sound device went away; playing on without sound");
    }
    if (seekFailed.exchange(false)) {
        emit problem("cannot seek in this source; it plays on from where it was");
    }
    if (!clock.running() && !startClock()) {
        if (queue.picturesDrained() && queue.soundDrained() && !atEnd) {
            finish();
        } else {
            ticker.start(kIdleWakeMs);
        }
        return;
    }
    bool soundDone = true;
    soundHoldsClock = false;
    if (hasSound) {
        if (playing) {
            feedSound();
        }
        soundDone = followSound();
    }
    showDuePictures();
    if (queue.picturesDrained() && soundDone && lastPictureHeld() && !atEnd) {
        finish();
        return;
    }
    ticker.start(playing ? nextWakeMs(soundDone) : kIdleWakeMs);
}

int PlaybackEngine::nextWakeMs(bool soundDone) const {
    const int wake = hasSound && !soundDone ? kSoundWakeMs : kLongestWakeMs;
    const auto until = [this, wake](double seconds) {
        const double ms = std::ceil((seconds - clock.seconds()) * 1000.0);
        return ms < wake ? std::max(kShortestWakeMs, static_cast<int>(ms)) : wake;
    };
    if (const std::optional<double> next = queue.nextPictureDue()) {
        return until(*next);
    }
    if (!queue.picturesDrained()) {
        // The next picture is still being decoded.
        return std::min(wake, kShortestWakeMs * 2);
    }
    return lastPictureAt ? until(*lastPictureAt + pictureInterval) : wake;
}

bool PlaybackEngine::leaps(double next, std::optional<double> before) const {
    // Pictures whose times leap (a broken stream, streams joined) take the
    // clock with them, as sound that leaps does: neither a wait of a day
    // for the next picture nor a race through the rest as late. A picture
    // before the one shown before it is a leap back however short:
    // pictures come in the order they are shown.
    return std::abs(next - clock.seconds()) > kLongestSilence || (before && next < *before);
}

bool PlaybackEngine::lastPictureHeld() const {
    return !lastPictureAt || clock.seconds() >= *lastPictureAt + pictureInterval;
}

void PlaybackEngine::finish() {
    atEnd = true;
    playing = false;
    ticker.stop();
    const QString failure = queue.failure();
    if (!failure.isEmpty()) {
        emit problem("ended early: " + failure);
    }
    if (skipped() > 0) {
        emit problem(QString("skipped %1 damaged packet(s) or picture(s)").arg(skipped()));
    }
    emit finished();
}

}  // namespace devhost
