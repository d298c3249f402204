#pragma once

#include <QByteArray>

struct AVFrame;
struct SwrContext;

namespace devhost {

// Turns decoded sound into what the audio device is opened for: signed
// 16-bit samples, interleaved, at the device's rate and number of channels,
// with libswresample. The context is kept while the decoded sound keeps its
// format, rate and channels.
class SoundConverter {
public:
    SoundConverter(int rate, int channels);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    int rate() const { return outputRate; }
    int channels() const { return outputChannels; }

    // Empty when the sound cannot be converted (an unknown layout or
    // format, no memory).
    QByteArray convert(const AVFrame& frame);

private:
    const int outputRate;
    const int outputChannels;
    SwrContext* context = nullptr;
    // What the context was made for.
    int inputFormat = -1;
    int inputRate = 0;
    int inputChannels = 0;
};

}  // namespace devhost
