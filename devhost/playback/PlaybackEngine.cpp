#include "devhost/playback/PlaybackEngine.h"

#include <utility>

#include "devhost/playback/MediaDecoder.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

namespace {

// Often enough to show 60 frames a second on time; each turn costs a lock
// and a comparison when nothing is due.
constexpr int kTickMs = 4;

// Longer than the sound buffer holds: how long the end waits for a device
// to take what is left.
constexpr double kSoundGrace = 2.5;

}  // namespace

PlaybackEngine::PlaybackEngine(QObject* parent) : QObject(parent), audio(new AudioOutput(this)) {
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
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
    if (audio->available()) {
        decoder->decodeSoundFor(audio->rate(), audio->channels());
    }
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
    decoder.reset();
    ticker.stop();
    playing = false;
    shown = 0.0;
    skippedSoFar = 0;
    emit pictureChanged(QImage());
}

// What a seek and a close both let go: the decoding thread, what it made
// that is not shown or heard yet, and where the clock and the end stood.
void PlaybackEngine::discardInFlight() {
    stopDecoding();
    queue.clear();
    sound.clear();
    soundDropSaid = false;
    audio->reset();
    clock.reset();
    atEnd = false;
    picturesEndedAt.reset();
}

void PlaybackEngine::startDecoding(double from) {
    queue.reopen();
    sound.reopen();
    decoding = std::thread([this, from] { decode(from); });
}

void PlaybackEngine::stopDecoding() {
    cancel = true;
    queue.close();
    sound.close();
    if (decoding.joinable()) {
        decoding.join();
    }
    cancel = false;
}

// The decoding thread.
void PlaybackEngine::decode(double from) {
    if (from >= 0.0 && !decoder->seek(from)) {
        seekFailed = true;
    }
    DecodedFrame frame;
    while (!cancel) {
        const MediaDecoder::Step step = decoder->next(frame);
        skippedSoFar = decoder->skipped();
        if (step == MediaDecoder::Step::Frame) {
            if (!frame.sound.isEmpty() && !sound.write(frame.sound)) {
                return;
            }
            if (frame.keepsTime && !queue.push(std::move(frame))) {
                return;
            }
            continue;
        }
        // A stop's interruption is not the source's fault.
        queue.finish(step == MediaDecoder::Step::Failed && !cancel ? decoder->failure()
                                                                   : QString());
        return;
    }
}

void PlaybackEngine::present() {
    if (!clock.running()) {
        const std::optional<double> first = queue.nextDue();
        if (first) {
            clock.start(*first);
        }
    }
    std::optional<DecodedFrame> latest;
    // Frames whose moment passed while the user interface was busy are
    // dropped, all but the newest.
    while (std::optional<DecodedFrame> due = queue.popDue(clock.seconds())) {
        if (!latest || !due->picture.isNull()) {
            latest = std::move(due);
        }
    }
    if (latest) {
        shown = latest->seconds;
        if (!latest->picture.isNull()) {
            emit pictureChanged(latest->picture);
        }
        emit positionChanged(shown);
    }
    if (playing) {
        const bool hadDevice = audio->available();
        audio->feed(sound);
        if (hadDevice && !audio->available()) {
            emit problem("the sound device went away; playing on without sound");
        }
    }
    // Sound decoded for a device that went away has nowhere to go.
    if (!audio->available() && sound.size() > 0) {
        sound.clear();
    }
    if (seekFailed.exchange(false)) {
        emit problem("cannot seek in this source; it plays on from where it was");
    }
    if (!soundDropSaid && sound.dropped() > 0) {
        soundDropSaid = true;
        emit problem("the sound device fell behind; sound too late to play was dropped");
    }
    if (queue.drained() && !picturesEndedAt) {
        picturesEndedAt = clock.seconds();
    }
    // The end comes once the sound buffered ahead of the last picture has
    // gone to the device, or could have: a device that stopped taking it
    // does not hold the end back.
    const bool soundPlayedOut =
        sound.size() == 0 || (picturesEndedAt && clock.seconds() > *picturesEndedAt + kSoundGrace);
    if (queue.drained() && soundPlayedOut && !atEnd) {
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
}

}  // namespace devhost
