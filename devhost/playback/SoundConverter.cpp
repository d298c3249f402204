/*
 * Turns decoded sound frames into interleaved 16-bit samples at the fixed output rate and channel
 * count, using libswresample. prepare checks a frame and rebuilds the resampling context only when
 * the input format, rate or channel count changes, so the resampler carries on across frames of
 * the same kind. begin keeps a copy of one frame, and nextPiece converts it a slice at a time, so
 * a caller can hand out bounded pieces; convert runs the same loop over a whole frame. reset drops
 * the context and the frame so the next one starts afresh.
 */
#include "devhost/playback/SoundConverter.h"

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "devhost/player/MediaInput.h"

namespace devhost {

namespace {

// No decoded block of sound comes near this many samples a channel; one
// that claims more is damaged.
constexpr int kMostSamples = 1 << 20;

}  // namespace

SoundConverter::SoundConverter(int rate, int channels)
    : outputRate(rate), outputChannels(channels) {}

SoundConverter::~SoundConverter() {
    av_frame_free(&current);
    swr_free(&context);
}

bool SoundConverter::prepare(const AVFrame& frame) {
    // Sample count, rate and channel count are checked before any of them sizes the context or the
    // buffers. The channel limit also bounds the pointer array in nextPiece.
    if (frame.nb_samples <= 0 || frame.nb_samples > kMostSamples ||
        frame.sample_rate < MediaInput::kLowestSoundRate ||
        frame.sample_rate > MediaInput::kHighestSoundRate || frame.ch_layout.nb_channels <= 0 ||
        frame.ch_layout.nb_channels > MediaInput::kMostChannels) {
        return false;
    }
    if (context != nullptr && frame.format == inputFormat && frame.sample_rate == inputRate &&
        frame.ch_layout.nb_channels == inputChannels) {
        return true;
    }
    swr_free(&context);
    AVChannelLayout output;
    av_channel_layout_default(&output, outputChannels);
    AVChannelLayout input;
    if (av_channel_layout_copy(&input, &frame.ch_layout) < 0 ||
        input.order == AV_CHANNEL_ORDER_UNSPEC) {
        // A layout the stream does not name: the usual one for its count.
        av_channel_layout_uninit(&input);
        av_channel_layout_default(&input, frame.ch_layout.nb_channels);
    }
    // The output layout is the default for the output channel count; the input takes the frame's
    // own format and rate.
    const int made = swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_S16, outputRate, &input,
                                         static_cast<AVSampleFormat>(frame.format),
                                         frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    av_channel_layout_uninit(&output);
    if (made < 0 || swr_init(context) < 0) {
        swr_free(&context);
        return false;
    }
    // The input is recorded only once the context is built, so after a failure `context` is null
    // and the next frame rebuilds it.
    inputFormat = frame.format;
    inputRate = frame.sample_rate;
    inputChannels = frame.ch_layout.nb_channels;
    return true;
}

bool SoundConverter::begin(const AVFrame& frame) {
    av_frame_free(&current);
    consumed = 0;
    if (!prepare(frame)) {
        return false;
    }
    current = av_frame_clone(&frame);
    return current != nullptr;
}

bool SoundConverter::pending() const {
    return current != nullptr && consumed < current->nb_samples;
}

double SoundConverter::convertedSeconds() const {
    return current != nullptr ? static_cast<double>(consumed) / current->sample_rate : 0.0;
}

QByteArray SoundConverter::nextPiece() {
    if (!pending()) {
        av_frame_free(&current);
        return QByteArray();
    }
    const auto format = static_cast<AVSampleFormat>(current->format);
    const int channels = current->ch_layout.nb_channels;
    const int sampleBytes = av_get_bytes_per_sample(format);
    // As much of the frame as makes about a piece at the output's rate.
    const int chunk = std::min(
        current->nb_samples - consumed,
        std::max(
            1, static_cast<int>(static_cast<std::int64_t>(kPieceFrames) * inputRate / outputRate)));
    // Planar sound gets one pointer per channel, advanced by the samples consumed. Interleaved
    // sound gets one pointer, advanced by consumed × channels samples.
    const std::uint8_t* in[MediaInput::kMostChannels] = {};
    if (av_sample_fmt_is_planar(format) != 0) {
        for (int channel = 0; channel < channels; ++channel) {
            in[channel] = current->extended_data[channel] + consumed * sampleBytes;
        }
    } else {
        in[0] = current->extended_data[0] + consumed * sampleBytes * channels;
    }
    // Advanced before converting, so a failed conversion below does not retry the same slice.
    consumed += chunk;
    // An upper bound on what the resampler can give for this slice plus what it still holds. The
    // piece is cut back to what was actually made.
    const int most = swr_get_out_samples(context, chunk);
    if (most <= 0) {
        return QByteArray();
    }
    QByteArray piece(static_cast<qsizetype>(most) * frameBytes(), Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(piece.data());
    const int converted = swr_convert(context, &out, most, in, chunk);
    // A failed conversion drops the frame, so pending() turns false and the calling loops end.
    if (converted < 0) {
        av_frame_free(&current);
        return QByteArray();
    }
    piece.truncate(static_cast<qsizetype>(converted) * frameBytes());
    return piece;
}

// With the context freed and the format forgotten, the next prepare always builds a new context,
// and samples the old one held are lost.
void SoundConverter::reset() {
    av_frame_free(&current);
    consumed = 0;
    swr_free(&context);
    inputFormat = -1;
}

// A rejected frame gives an empty result. A slice that yields nothing adds nothing, and the loop
// goes on until the whole frame is consumed.
QByteArray SoundConverter::convert(const AVFrame& frame) {
    if (!begin(frame)) {
        return QByteArray();
    }
    QByteArray whole;
    while (pending()) {
        whole += nextPiece();
    }
    av_frame_free(&current);
    return whole;
}

}  // namespace devhost
