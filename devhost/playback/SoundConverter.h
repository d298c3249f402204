#pragma once

#include <QByteArray>

struct AVFrame;
struct SwrContext;

namespace devhost {

// Turns decoded sound into what the audio output is opened for: signed
// 16-bit samples, interleaved, at the output's rate and number of channels,
// with libswresample. A decoded block is converted a piece at a time, each
// piece at most about kPieceFrames frames of output whatever the rates, so
// that a block at a rate far below the output's (a few thousand samples
// that become hundreds of megabytes) never has to be held whole. The
// context is kept while the decoded sound keeps its format, rate and
// channels.
class SoundConverter {
public:
    static constexpr int kPieceFrames = 4096;

    SoundConverter(int rate, int channels);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    int rate() const { return outputRate; }
    int channels() const { return outputChannels; }
    int frameBytes() const { return outputChannels * 2; }

    // Takes `frame` (a reference on it) to convert piece by piece. False
    // when it cannot be converted (no samples, an unknown layout or format,
    // an absurd rate, no memory).
    bool begin(const AVFrame& frame);
    // Whether some of the frame begun is still to convert.
    bool pending() const;
    // Seconds of the frame begun converted so far: where the next piece
    // starts within it.
    double convertedSeconds() const;
    // The next piece; it may be empty while the resampler fills its filter.
    // Empty, with pending() false, once the frame is used up or on failure.
    QByteArray nextPiece();
    // Forgets the frame begun and what the resampler holds (a seek).
    void reset();

    // A whole frame at once: for frames known to be small.
    QByteArray convert(const AVFrame& frame);

private:
    bool prepare(const AVFrame& frame);

    const int outputRate;
    const int outputChannels;
    SwrContext* context = nullptr;
    // What the context was made for.
    int inputFormat = -1;
    int inputRate = 0;
    int inputChannels = 0;
    AVFrame* current = nullptr;
    int consumed = 0;
};

}  // namespace devhost
