#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

#include <QString>

#include "devhost/playback/PictureConverter.h"
#include "devhost/playback/PlaybackQueue.h"
#include "devhost/playback/SoundConverter.h"
#include "devhost/player/MediaInput.h"
#include "devhost/player/PlayerModel.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devhost {

class SourceBytes;

// One media source opened for playing: the host's own input over its bytes
// (MediaInput: no file name reaches the media library, nothing nested is
// opened), and a decoder opened for the best video stream and for the best
// audio stream. open() runs where the player is asked to play; from
// beginPlayback() on, every other call belongs to one decoding thread.
//
// The source is read a packet at a time into a bounded queue of packets for
// each stream, and each stream is decoded from its own queue when asked
// for: so pictures far apart (a slide show) or a picture track that ends
// early never keep the sound from being read, nor the sound the pictures.
// The video decoder's pictures are held to a budget as it makes them.
//
// Damaged data is skipped, counted and played past; only a read that fails
// again and again, a stall past the host's time limit, a decoder that needs
// more than its budget or a stop ends the source early.
class MediaDecoder {
public:
    // Packets read ahead of the decoders, of all streams together: bounded
    // in bytes and in count.
    static constexpr std::int64_t kPacketBytes = 16LL * 1024 * 1024;
    static constexpr int kPackets = 2048;

    // Picture: `picture` is set; Sound: `sound` is set. Blocked: the sides
    // asked for need packets, but those read ahead already fill their bound
    // (they belong to a side not asked for). End: every stream decoded to
    // its end. Failed: failure() says why.
    enum class Step { Picture, Sound, Blocked, End, Failed };
    struct Output {
        QueuedPicture picture;
        QueuedSound sound;
    };

    // Null with `error` set to one line when the source cannot be played.
    // The video decoder's pictures are held to `pictureBudget` bytes.
    static std::unique_ptr<MediaDecoder> open(
        SourceBytes source, const QString& name, QString& error,
        std::int64_t pictureBudget = MediaInput::kDecodedPictureBytes);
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
    // Whether sound is decoded: an audio stream, and decodeSoundFor() called.
    bool hasSound() const;

    // From now on the audio stream's sound is decoded, converted for an
    // output at `rate` with `channels` channels; without it the sound is
    // passed over. Before beginPlayback().
    void decodeSoundFor(int rate, int channels);
    void beginPlayback(const std::atomic<bool>* cancel);
    // Reads and decodes until there is a picture (when `sides` has
    // PlaybackQueue::Pictures) or a piece of sound (PlaybackQueue::Sound) to
    // queue, or the end, or a failure.
    Step next(int sides, Output& out);
    // Whether the video or audio stream is decoded to its end (or was never
    // decoded): nothing more will come of it until a seek.
    bool picturesEnded() const;
    bool soundEnded() const;
    // Goes to the key frame at or before `seconds`; what decodes before
    // `seconds` is neither shown nor heard. False when the source cannot
    // seek.
    bool seek(double seconds);
    // Packets and pictures the decoders could not make sense of.
    int skipped() const { return skippedCount; }
    const QString& failure() const { return failureText; }

    // The most bytes the video decoder's pictures took at once (those it
    // keeps and those handed on), and the most packets read ahead.
    std::int64_t peakPictureBytes() const;
    std::int64_t peakPacketBytes() const { return mostPacketBytes; }

    // The pictures' budget, shared with the pictures that outlive the
    // decoder; public for the decoder's callbacks only.
    struct Budget;

private:
    struct Track {
        int index = -1;
        AVCodecContext* codec = nullptr;
        std::deque<AVPacket*> packets;
        bool flushed = false;
        bool drained = false;
        double lastSeconds = -1.0;
    };

    MediaDecoder() = default;
    void openTrack(Track& track, int kind);
    bool receivePicture(QueuedPicture& picture);
    bool receiveSound(QueuedSound& piece);
    bool feed(Track& track);
    // Reads one packet into its stream's queue; false with failureText set
    // when the source cannot be read further.
    bool readPacket();
    void dropPackets(Track& track);
    double secondsOf(const Track& track, const AVFrame& decoded) const;
    bool ended(const Track& track) const;

    std::unique_ptr<SourceBytes> bytes;
    std::unique_ptr<MediaInput> input;
    PlayerModel streams;
    double length = 0.0;
    Track video;
    Track audio;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    std::unique_ptr<SoundConverter> sound;
    // The decoded block of sound being converted: where it starts.
    double soundFrameSeconds = 0.0;
    std::shared_ptr<Budget> budget;
    std::int64_t packetBytes = 0;
    int packetCount = 0;
    std::int64_t mostPacketBytes = 0;
    bool inputEnded = false;
    int failedReads = 0;
    int skippedCount = 0;
    double showFrom = -std::numeric_limits<double>::infinity();
    QString failureText;
};

}  // namespace devhost
