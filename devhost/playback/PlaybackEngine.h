#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include "devhost/playback/AudioOutput.h"
#include "devhost/playback/PictureConverter.h"
#include "devhost/playback/PlaybackClock.h"
#include "devhost/playback/PlaybackQueue.h"
#include "devhost/player/PlayerModel.h"

namespace devhost {

class MediaDecoder;
class SourceBytes;

// Plays one media source: a decoding thread reads and decodes it into a
// bounded queue of pictures and one of sound while a timer on the user
// interface thread feeds the sound to the output and takes each picture off
// when the clock reaches it, converting it for the video area as it shows
// it. The engine lives on the user interface thread
// and says everything there (its signals), so that whoever listens, the
// plug-in included, is only ever called on that one thread. The two threads
// share only the queue (pictures, sound, the end and why) and the stop
// flag; the timer finds what the decoder left there, so nothing crosses
// through the event loop.
//
// While sound plays, the sound output's clock drives the pictures: a
// picture is shown when the sound has reached its time. Without sound (a
// source without any, or once it has all played), the wall clock does. The
// sound goes to the default audio device, or to a silent output that takes
// it at the same pace where there is none (AudioOutput). A source ends once
// its last sound has been played and its last picture shown.
class PlaybackEngine : public QObject {
    Q_OBJECT

public:
    // The pictures queue: decoded pictures, enough for smooth display.
    static constexpr int kQueuedPictures = 3;
    static constexpr double kQueuedPictureSeconds = 1.0;
    static constexpr qint64 kQueuedPictureBytes = 32LL * 1024 * 1024;
    // The sound queue, beside what the output holds.
    static constexpr double kQueuedSoundSeconds = 1.0;
    static constexpr qint64 kQueuedSoundBytes = 1024 * 1024;
    // How long the sound output may hold sound without playing any before
    // it counts as fallen behind: the pictures then go on by the wall clock
    // and the sound they leave behind is dropped.
    static constexpr double kSoundStallSeconds = 2.5;
    // A gap in the sound's times up to this long is played as silence; a
    // longer one is a jump, played at once.
    static constexpr double kLongestSilence = 10.0;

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

    // The video area pictures are shown in, in device pixels: pictures are
    // converted at the size they take in it, the one shown at once again.
    void showIn(QSize area);

    // The time of what is shown or heard now, and of the whole source (0
    // when the source does not say).
    double position() const { return shown; }
    double duration() const;
    // Damaged packets and pictures skipped so far.
    int skipped() const { return skippedSoFar.load(); }
    // Pictures shown, and pictures whose time passed before they could be
    // (a later one was due already), since the source was opened.
    int shownPictures() const { return picturesShown; }
    int droppedPictures() const { return picturesDropped; }
    // Seconds of sound the output has played since the source was opened.
    double playedSoundSeconds() const { return soundPlayedBefore + soundPlayedNow; }
    const PlaybackQueue& queued() const { return queue; }
    // The most the video decoder's pictures took at once, in bytes.
    qint64 peakDecodedPictureBytes() const;

signals:
    void pictureChanged(const QImage& picture);
    void positionChanged(double seconds);
    // Something of the source could not be played (it is played past).
    void problem(const QString& text);
    // The last sound was played and the last picture shown: once each time
    // the source plays to its end.
    void finished();

private:
    void discardInFlight();
    void startDecoding(double from);
    void stopDecoding();
    void decode(double from);
    void present();
    // Starts the clock once the first picture or sound is there.
    bool startClock();
    void feedSound();
    // Follows the sound output; whether its sound is all played.
    bool followSound();
    void showDuePictures();
    // Whether a picture at `next` leaps from the clock (further than the
    // longest silence) or back from the picture `before` it; while no sound
    // holds the clock, the clock is set to such a picture.
    bool leaps(double next, std::optional<double> before) const;
    // Whether the last picture shown has been up as long as the one before.
    bool lastPictureHeld() const;
    // When the timer is next needed while playing: the next picture's time,
    // the sound output's next feed, or the end of the last picture's time.
    int nextWakeMs(bool soundDone) const;
    void finish();

    std::unique_ptr<MediaDecoder> decoder;
    PlaybackQueue queue{{kQueuedPictures, kQueuedPictureSeconds, kQueuedPictureBytes,
                         kQueuedSoundSeconds, kQueuedSoundBytes}};
    AudioOutput* audio;
    PlaybackClock clock;
    SoundTimeline timeline;
    QTimer ticker;
    std::thread decoding;
    std::atomic<bool> cancel{false};
    std::atomic<int> skippedSoFar{0};
    std::atomic<bool> seekFailed{false};
    bool playing = false;
    bool atEnd = false;
    bool hasSound = false;
    // Whether the status has been told of sound dropped since the last
    // seek or source.
    bool soundDropSaid = false;
    double shown = 0.0;
    // The time of the last picture shown, and how long the one before it
    // was up, since the last seek or source.
    std::optional<double> lastPictureAt;
    double pictureInterval = 0.0;
    // Whether the sound output's clock drives the pictures at this turn.
    bool soundHoldsClock = false;
    int picturesShown = 0;
    int picturesDropped = 0;
    double soundPlayedBefore = 0.0;
    double soundPlayedNow = 0.0;
    // The sound output's last reading, and when it last moved on.
    double lastPlayed = 0.0;
    PlaybackClock::Clock::time_point lastAdvance;
    // The picture shown, to convert again at another size.
    std::shared_ptr<const PictureSource> shownSource;
    QSize area;
    PictureConverter converter;
};

}  // namespace devhost
