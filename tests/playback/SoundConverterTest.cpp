// Decoded sound turned into what the audio device is opened for: 16-bit
// interleaved samples at its rate and channel count, whatever the source's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <gtest/gtest.h>

#include "devhost/playback/SoundConverter.h"

using devhost::SoundConverter;

namespace {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// `samples` samples of planar float sound at `rate`, every channel at `level`.
Frame floatFrame(int samples, int rate, int channels, float level) {
    Frame frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int channel = 0; channel < channels; ++channel) {
        auto* plane = reinterpret_cast<float*>(frame->extended_data[channel]);
        for (int i = 0; i < samples; ++i) {
            plane[i] = level;
        }
    }
    return frame;
}

std::int16_t sampleAt(const QByteArray& block, int index) {
    std::int16_t sample = 0;
    std::memcpy(&sample, block.constData() + index * 2, 2);
    return sample;
}

}  // namespace

TEST(SoundConverter, MonoAt44100BecomesStereoAt48000WithItsPowerKept) {
    SoundConverter converter(48000, 2);
    qsizetype bytes = 0;
    QByteArray last;
    // A second of sound in tenths.
    for (int tenth = 0; tenth < 10; ++tenth) {
        last = converter.convert(*floatFrame(4410, 44100, 1, 0.5F));
        ASSERT_EQ(last.size() % 4, 0) << "not whole stereo frames";
        bytes += last.size();
    }
    // A second at 48 kHz, less what the resampler keeps back for its filter.
    EXPECT_NEAR(static_cast<double>(bytes) / 4, 48000.0, 100.0);
    ASSERT_GE(last.size(), 400);
    // Half the full scale, on both sides at 1/sqrt(2) of it: the same power
    // as the one channel.
    const double expected = 16384.0 / std::sqrt(2.0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_NEAR(sampleAt(last, i), expected, 200) << "sample " << i;
    }
}

TEST(SoundConverter, SixChannelsAreMixedDownToTwo) {
    SoundConverter converter(48000, 2);
    const QByteArray block = converter.convert(*floatFrame(4800, 48000, 6, 0.25F));
    ASSERT_FALSE(block.isEmpty());
    EXPECT_EQ(block.size() % 4, 0);
    // Every sample of both channels carries sound, none is clipped.
    for (int i = 100; i < 200; ++i) {
        EXPECT_GT(sampleAt(block, i), 1000) << "sample " << i;
        EXPECT_LT(sampleAt(block, i), 32767) << "sample " << i;
    }
}

TEST(SoundConverter, FramesThatCannotBeSoundAreRefused) {
    struct Case {
        const char* name;
        int samples;
        int rate;
        int channels;
    };
    for (const Case& c : {Case{"no samples", 0, 48000, 2}, Case{"no rate", 480, 0, 2},
                          Case{"no channels", 480, 48000, 0},
                          Case{"more samples than any block holds", (1 << 20) + 1, 48000, 1}}) {
        SoundConverter converter(48000, 2);
        Frame frame = floatFrame(480, 48000, 1, 0.5F);
        frame->nb_samples = c.samples;
        frame->sample_rate = c.rate;
        frame->ch_layout.nb_channels = c.channels;
        EXPECT_TRUE(converter.convert(*frame).isEmpty()) << c.name;
        // Put back what the buffer was made for, so it is freed as made.
        frame->nb_samples = 480;
        frame->ch_layout.nb_channels = 1;
    }
}

// A decoded block is converted a piece at a time, each piece bounded
// whatever the rates: 4,096 samples at 1 kHz are four seconds at 48 kHz.
TEST(SoundConverter, ConvertsInBoundedPiecesWhateverTheRate) {
    for (const int rate : {1000, 8000, 44100, 192000}) {
        SoundConverter converter(48000, 2);
        const Frame block = floatFrame(4096, rate, 1, 0.5F);
        ASSERT_TRUE(converter.begin(*block)) << rate;
        qsizetype frames = 0;
        qsizetype largest = 0;
        int pieces = 0;
        while (converter.pending()) {
            const QByteArray piece = converter.nextPiece();
            ASSERT_EQ(piece.size() % 4, 0) << rate;
            frames += piece.size() / 4;
            largest = std::max<qsizetype>(largest, piece.size() / 4);
            ++pieces;
        }
        EXPECT_LE(largest, SoundConverter::kPieceFrames + 256) << rate << " Hz";
        // All of it, less what the resampler keeps back for its filter.
        EXPECT_NEAR(static_cast<double>(frames), 4096.0 * 48000 / rate, 200.0 + 48000.0 / rate * 16)
            << rate << " Hz";
        EXPECT_GE(pieces, static_cast<int>(4096.0 * 48000 / rate / SoundConverter::kPieceFrames))
            << rate << " Hz";
        EXPECT_TRUE(converter.nextPiece().isEmpty());
    }
}
