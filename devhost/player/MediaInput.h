#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <QString>

struct AVFormatContext;
struct AVIOContext;

namespace devhost {

class SourceBytes;

// One media source opened with the media library (FFmpeg's libavformat) for
// probing, under the host's limits. The library reads the source only
// through the host's bytes (a custom I/O context over the descriptor the
// host opened, or over memory), never by name: a name such as "pipe:0" or
// "file:fifo" is just a file name. A demuxer that would open further files
// (a playlist, a concatenation script) is refused, and any nested open is
// refused too. Reading is bounded in bytes and in time.
class MediaInput {
public:
    // What a probe may read: bytes looked at to recognise the format and to
    // find the streams, and bytes read in all (beyond them the source is
    // treated as ended). Those decide its verdict. Only as a last resort is
    // it also bounded in the processor time its own thread spends, which a
    // busy machine does not stretch as it stretches the wall clock.
    static constexpr std::int64_t kProbeBytes = 4 * 1024 * 1024;
    static constexpr std::int64_t kReadBytes = 32 * 1024 * 1024;
    static constexpr std::chrono::seconds kProcessingAllowed{30};
    // While playing, the time one read or seek may take: a source that
    // stalls ends early.
    static constexpr std::chrono::seconds kTimeAllowed{5};
    // The largest picture a decoder may make: 8192 x 8192 pixels, above 8K
    // video. A stream whose headers claim more is refused.
    static constexpr std::int64_t kLargestPicture = 8192LL * 8192;
    // The memory the decoded pictures of the video stream played may take:
    // those its decoder keeps (the frames later ones are predicted from,
    // those held back to come out in order) and those the player window
    // holds beside them (kPicturesHeldBesideDecoder: its queue, the one
    // shown, the one being converted). A stream whose headers say it needs
    // more is refused; the decoder is held to it as it runs too.
    static constexpr std::int64_t kDecodedPictureBytes = 512LL * 1024 * 1024;
    static constexpr int kPicturesHeldBesideDecoder = 5;
    // The sound rates and channel counts played: a rate outside them is
    // damage or a trap (a second of sound at 1 Hz is 48,000 samples at the
    // device's rate).
    static constexpr int kLowestSoundRate = 1000;
    static constexpr int kHighestSoundRate = 768000;
    static constexpr int kMostChannels = 64;

    // Opens `source` and reads its streams. `name` is the file's name, used
    // only as a hint to recognise formats by their suffix. Null with `error`
    // set to one line when it cannot.
    static std::unique_ptr<MediaInput> open(const SourceBytes& source, const QString& name,
                                            QString& error);

    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return context; }

    // From here on the source is played rather than probed, on whichever
    // one thread reads it from now: a film is longer than any byte budget,
    // so the total cap no longer applies; the time limit applies to each
    // read or seek instead (armDeadline() before each), and `cancel` set by
    // another thread ends any read at its next block.
    void beginPlayback(const std::atomic<bool>* cancel);
    void armDeadline();

    // The host's limit that ended the reading, or empty.
    QString limitReached() const;

    // Why the best video or audio stream is beyond what the host decodes
    // (its pictures too large or needing more memory than the budget, its
    // sound's rate or channels absurd), or empty.
    QString beyondLimits() const;

    // The state the library's callbacks see; public for them only.
    struct Reading {
        const SourceBytes* source = nullptr;
        std::int64_t position = 0;
        std::int64_t delivered = 0;
        std::chrono::steady_clock::time_point deadline;
        std::chrono::nanoseconds processingStart{0};
        bool budgetSpent = false;
        bool timedOut = false;
        bool stopped = false;
        bool nestedOpenRefused = false;
        bool playing = false;
        const std::atomic<bool>* cancel = nullptr;
    };

private:
    MediaInput() = default;

    Reading reading;
    AVIOContext* io = nullptr;
    AVFormatContext* context = nullptr;
};

}  // namespace devhost
