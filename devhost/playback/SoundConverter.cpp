#include "devhost/playback/SoundConverter.h"

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace devhost {

namespace {

// No decoded block of sound comes near this many samples a channel; one
// that claims more is damaged.
constexpr int kMostSamples = 1 << 20;

}  // namespace

SoundConverter::SoundConverter(int rate, int channels)
    : outputRate(rate), outputChannels(channels) {}

SoundConverter::~SoundConverter() {
    swr_free(&context);
}

QByteArray SoundConverter::convert(const AVFrame& frame) {
    if (frame.nb_samples <= 0 || frame.nb_samples > kMostSamples || frame.sample_rate <= 0 ||
        frame.ch_layout.nb_channels <= 0) {
        return QByteArray();
    }
    if (context == nullptr || frame.format != inputFormat || frame.sample_rate != inputRate ||
        frame.ch_layout.nb_channels != inputChannels) {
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
        const int made = swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_S16, outputRate,
                                             &input, static_cast<AVSampleFormat>(frame.format),
                                             frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
        if (made < 0 || swr_init(context) < 0) {
            swr_free(&context);
            return QByteArray();
        }
        inputFormat = frame.format;
        inputRate = frame.sample_rate;
        inputChannels = frame.ch_layout.nb_channels;
    }
    const int most = swr_get_out_samples(context, frame.nb_samples);
    if (most <= 0) {
        return QByteArray();
    }
    QByteArray block(static_cast<qsizetype>(most) * outputChannels * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(block.data());
    const int converted =
        swr_convert(context, &out, most, const_cast<const std::uint8_t**>(frame.extended_data),
                    frame.nb_samples);
    if (converted < 0) {
        return QByteArray();
    }
    block.truncate(static_cast<qsizetype>(converted) * outputChannels * 2);
    return block;
}

}  // namespace devhost
