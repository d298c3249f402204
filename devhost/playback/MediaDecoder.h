#pragma once

#include <atomic>
#include <limits>
#include <memory>

#include <QString>

#include "devhost/playback/DecodedFrame.h"
#include "devhost/playback/PictureConverter.h"
#include "devhost/playback/SoundConverter.h"
#include "devhost/player/PlayerModel.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devhost {

class MediaInput;
class SourceBytes;

// One media source opened for playing: the host's own input over its bytes
// (MediaInput: no file name reaches the media library, nothing nested is
// opened), and a decoder opened for the best video stream and for the best
// audio stream. open() runs where the player is asked to play; from
// beginPlayback() on, every other call belongs to one decoding thread.
//
// Damaged data is skipped, counted and played past; only a read that fails
// again and again, a stall past the host's time limit or a stop ends the
// source early.
class MediaDecoder {
public:
    enum class Step { Frame, End, Failed };

    // Null with `error` set to one line when the source cannot be played.
    static std::unique_ptr<MediaDecoder> open(SourceBytes source, const QString& name,
                                              QString& error);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Every video and audio stream, as the probe reports it, except that
    // the two played carry the name of the decoder actually opened for them
    // (and lose their decoder flag when none could be).
    const PlayerModel& model() const { return streams; }
    // Seconds; 0 when the source does not say.
    double duration() const { return length; }
    bool hasVideo() const;

    // From now on the audio stream's sound comes with the frames, converted
    // for a device at `rate` with `channels` channels. Before beginPlayback().
    void decodeSoundFor(int rate, int channels);

    void beginPlayback(const std::atomic<bool>* cancel);
    // Reads and decodes until there is a frame to queue (a picture, or for
    // a source without video the moment of its sound), the end, or a
    // failure, which failure() then tells.
    Step next(DecodedFrame& frame);
    // Goes to the key frame at or before `seconds`; what decodes before
    // `seconds` is not shown. False when the source cannot seek.
    bool seek(double seconds);
    // Packets and pictures the decoders could not make sense of.
    int skipped() const { return skippedCount; }
    const QString& failure() const { return failureText; }

private:
    struct Track {
        int index = -1;
        AVCodecContext* codec = nullptr;
        bool drained = false;
        double lastSeconds = -1.0;
    };

    MediaDecoder() = default;
    void openTrack(Track& track, int kind);
    bool receive(Track& track, DecodedFrame& frame);
    double secondsOf(const Track& track, const AVFrame& decoded) const;
    void startDraining();

    std::unique_ptr<SourceBytes> bytes;
    std::unique_ptr<MediaInput> input;
    PlayerModel streams;
    double length = 0.0;
    Track video;
    Track audio;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    PictureConverter converter;
    std::unique_ptr<SoundConverter> sound;
    bool draining = false;
    int failedReads = 0;
    int skippedCount = 0;
    double showFrom = -std::numeric_limits<double>::infinity();
    QString failureText;
};

}  // namespace devhost
