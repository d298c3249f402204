#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include "devhost/playback/AudioOutput.h"
#include "devhost/playback/FrameQueue.h"
#include "devhost/playback/PlaybackClock.h"
#include "devhost/playback/SoundBuffer.h"
#include "devhost/player/PlayerModel.h"

namespace devhost {

class MediaDecoder;
class SourceBytes;

// Plays one media source: a decoding thread reads and decodes it into a
// bounded queue while a timer on the user interface thread takes each frame
// off when the clock reaches it and hands its picture on. The engine lives
// on the user interface thread and says everything there (its signals), so
// that whoever listens, the plug-in included, is only ever called on that
// one thread. The two threads share only the queue (frames, the end and
// why) and the stop flag; the timer finds what the decoder left there, so
// nothing crosses through the event loop.
//
// The clock is the wall clock. Sound goes to the default audio device
// where there is one (AudioOutput), fed ahead of the pictures from a bounded
// buffer of its own; without one playback is silent and the audio renderer
// the player reports says so.
class PlaybackEngine : public QObject {
    Q_OBJECT

public:
    static constexpr int kQueuedFrames = 12;
    static constexpr qint64 kQueuedBytes = 64LL * 1024 * 1024;
    // About two seconds of sound at 48 kHz in stereo.
    static constexpr qsizetype kBufferedSoundBytes = 384 * 1024;

    explicit PlaybackEngine(QObject* parent = nullptr);
    ~PlaybackEngine() override;

    // Opens `source` (`name` is a hint for formats known by their suffix);
    // whatever played before is closed. Nothing plays until play(). False,
    // with `error` set to one line, when it cannot be played.
    bool open(SourceBytes source, const QString& name, QString& error);
    bool isOpen() const { return decoder != nullptr; }
    // What the player answers while this plays: the source's streams, the
    // decoders opened for them and the renderers that play them.
    PlayerModel model() const;

    // From where it stands, or from the start again once it has finished.
    void play();
    void pause();
    bool isPlaying() const { return playing; }
    void seek(double seconds);
    // Stops decoding at once and lets the source go.
    void close();

    // The time of the picture last shown, and of the whole source (0 when
    // the source does not say).
    double position() const { return shown; }
    double duration() const;
    // Damaged packets and pictures skipped so far.
    int skipped() const { return skippedSoFar.load(); }
    qint64 peakQueuedBytes() const { return queue.peakBytes(); }

signals:
    void pictureChanged(const QImage& picture);
    void positionChanged(double seconds);
    // Something of the source could not be played (it is played past).
    void problem(const QString& text);
    // The last frame was shown: once each time the source plays to its end.
    void finished();

private:
    void discardInFlight();
    void startDecoding(double from);
    void stopDecoding();
    void decode(double from);
    void present();

    std::unique_ptr<MediaDecoder> decoder;
    FrameQueue queue{kQueuedFrames, kQueuedBytes};
    SoundBuffer sound{kBufferedSoundBytes};
    AudioOutput* audio;
    PlaybackClock clock;
    QTimer ticker;
    std::thread decoding;
    std::atomic<bool> cancel{false};
    std::atomic<int> skippedSoFar{0};
    std::atomic<bool> seekFailed{false};
    bool playing = false;
    bool atEnd = false;
    // Whether the status has been told of sound dropped since the last
    // seek or source.
    bool soundDropSaid = false;
    double shown = 0.0;
    // When the last picture was taken off: the sound buffered ahead of it
    // still plays out, for as long as the buffer can hold at most.
    std::optional<double> picturesEndedAt;
};

}  // namespace devhost
