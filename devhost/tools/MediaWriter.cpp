/*
 * Writes a small synthetic media file with FFmpeg's libav libraries from a MediaRecipe: one muxer
 * and at most one video and one audio track, each with its own encoder. Frames are computed from
 * each track's next timestamp alone: a moving pattern with a bright square for video, a 440 Hz
 * sine for audio. The loop always feeds the track furthest behind until every track has reached
 * its end, then flushes the encoders and writes the trailer. Every libav failure goes through
 * check as a Failure, which writeMedia catches into its error string, while unique_ptr deleters
 * free what was allocated.
 */
#include "devhost/tools/MediaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace devhost {

namespace {

// writeMedia catches only this type; any other exception passes through to its caller.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A negative libav status becomes a Failure naming the step and av_strerror's text; zero and
// positive values pass.
void check(int status, const std::string& step) {
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof(text));
        throw Failure(step + ": " + text);
    }
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// The I/O context is closed apart from the format context. pb is still null when a track failed
// before avio_open, and then only the context is freed.
struct OutputFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb != nullptr) {
            avio_closep(&f->pb);
        }
        avformat_free_context(f);
    }
};

using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;

// nextPts counts frames for video and samples for audio, both in the codec's time base.
struct Track {
    Codec codec;
    AVStream* stream = nullptr;
    std::int64_t nextPts = 0;
    std::int64_t endPts = 0;  // the recipe's length in the codec's time base
};

// Any length other than four gives 0, which leaves the choice of tag to the muxer.
std::uint32_t tagOf(const std::string& fourCC) {
    if (fourCC.size() != 4) {
        return 0;
    }
    return MKTAG(fourCC[0], fourCC[1], fourCC[2], fourCC[3]);
}

Codec openEncoder(const std::string& name) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (encoder == nullptr) {
        throw Failure("no encoder named " + name);
    }
    Codec codec(avcodec_alloc_context3(encoder));
    if (!codec) {
        throw Failure("out of memory");
    }
    return codec;
}

Track addVideo(AVFormatContext* output, const MediaRecipe::Video& recipe, double seconds) {
    Track track;
    track.codec = openEncoder(recipe.encoder);
    AVCodecContext* c = track.codec.get();
    c->width = recipe.width;
    c->height = recipe.height;
    c->pix_fmt = av_get_pix_fmt(recipe.pixelFormat.c_str());
    if (c->pix_fmt == AV_PIX_FMT_NONE) {
        throw Failure("no pixel format named " + recipe.pixelFormat);
    }
    // av_d2q(25.0, 1000) gives 25/1, so each frame lasts 1/25 s; 0.5 gives 1/2, a time base of 2/1
    // and two seconds per frame.
    c->framerate = av_d2q(recipe.framesPerSecond, 1000);
    c->time_base = av_inv_q(c->framerate);
    c->gop_size = 12;
    if (recipe.referenceFrames > 0) {
        c->refs = recipe.referenceFrames;
    }
    // About what the small sample always had, growing with the picture.
    c->bit_rate = std::max<std::int64_t>(100000, std::int64_t{c->width} * c->height * 2);
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    // "preset=ultrafast" becomes one entry: '=' separates a key from its value and ':' separates
    // pairs. An empty string adds nothing.
    check(av_dict_parse_string(&options, recipe.options.c_str(), "=", ":", 0),
          "the encoder's options");
    // The dictionary is freed before check can throw, so it is released whether the open succeeds
    // or not.
    const int opened = avcodec_open2(c, c->codec, &options);
    av_dict_free(&options);
    check(opened, "opening the video encoder");
    track.stream = avformat_new_stream(output, nullptr);
    check(avcodec_parameters_from_context(track.stream->codecpar, c), "video parameters");
    track.stream->time_base = c->time_base;
    track.stream->codecpar->codec_tag = tagOf(recipe.fourCC);
    // start is in seconds. With start 2.0 at 25 fps, nextPts is 50; one second of video then gives
    // endPts 75. A non-positive track length falls back to the recipe's overall length.
    track.nextPts = std::llround(recipe.start * av_q2d(c->framerate));
    track.endPts = track.nextPts + std::llround((recipe.seconds > 0 ? recipe.seconds : seconds) *
                                                av_q2d(c->framerate));
    return track;
}

Track addAudio(AVFormatContext* output, const MediaRecipe::Audio& recipe, double seconds) {
    Track track;
    track.codec = openEncoder(recipe.encoder);
    AVCodecContext* c = track.codec.get();
    // The first format the encoder lists is used, or S16 when it lists none; nextAudioFrame
    // accepts only S16, FLT and S32, in packed or planar form.
    c->sample_fmt = c->codec->sample_fmts != nullptr ? c->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->sample_rate = recipe.sampleRate;
    av_channel_layout_default(&c->ch_layout, recipe.channels);
    c->bit_rate = 64000;
    // A time base of one sample makes pts a sample count. With start 0.5 at 44100, nextPts is
    // 22050.
    c->time_base = AVRational{1, recipe.sampleRate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    check(avcodec_open2(c, c->codec, nullptr), "opening the audio encoder");
    track.stream = avformat_new_stream(output, nullptr);
    check(avcodec_parameters_from_context(track.stream->codecpar, c), "audio parameters");
    track.stream->time_base = c->time_base;
    track.nextPts = std::llround(recipe.start * recipe.sampleRate);
    track.endPts = track.nextPts + std::llround((recipe.seconds > 0 ? recipe.seconds : seconds) *
                                                recipe.sampleRate);
    return track;
}

// Writes `value` (given for 8 bits) at `x` of `row`, at the plane's depth.
void putSample(std::uint8_t* row, int x, int value, int depth) {
    // A sample deeper than 8 bits is a 16-bit word, and the 8-bit value is shifted up. At depth
    // 10, 235 becomes 940.
    if (depth > 8) {
        reinterpret_cast<std::uint16_t*>(row)[x] =
            static_cast<std::uint16_t>((value & 0xff) << (depth - 8));
    } else {
        row[x] = static_cast<std::uint8_t>(value);
    }
}

Frame nextVideoFrame(Track& track) {
    AVCodecContext* c = track.codec.get();
    Frame frame(av_frame_alloc());
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    check(av_frame_get_buffer(frame.get(), 0), "a video frame");
    // The padding past each row too: an encoder's motion search may read it,
    // and what it found there should not decide the file.
    for (AVBufferRef* buffer : frame->buf) {
        if (buffer != nullptr) {
            std::memset(buffer->data, 0, buffer->size);
        }
    }
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(c->pix_fmt);
    const int depth = described->comp[0].depth;
    // t is the frame index. Luma is x + y + 3t, kept to 8 bits by putSample's mask or cast, so the
    // pattern moves from frame to frame.
    const auto t = static_cast<int>(track.nextPts);
    for (int y = 0; y < c->height; ++y) {
        for (int x = 0; x < c->width; ++x) {
            putSample(frame->data[0] + y * frame->linesize[0], x, x + y + t * 3, depth);
        }
    }
    // The chroma size is rounded up. For 64x48 yuv420p it is 32x24; for yuv444p it equals the luma
    // size.
    const int chromaWidth = AV_CEIL_RSHIFT(c->width, described->log2_chroma_w);
    const int chromaHeight = AV_CEIL_RSHIFT(c->height, described->log2_chroma_h);
    // Formats with fewer than three components get only the luma plane filled.
    for (int plane = 1; plane < 3 && described->nb_components >= 3; ++plane) {
        for (int y = 0; y < chromaHeight; ++y) {
            for (int x = 0; x < chromaWidth; ++x) {
                putSample(frame->data[plane] + y * frame->linesize[plane], x,
                          plane == 1 ? 128 + y + t * 2 : 64 + x + t * 5, depth);
            }
        }
    }
    // A bright square crossing the picture, so that two moments differ
    // plainly wherever one looks.
    const int side = std::max(4, c->height / 4);
    // For 64x48 the side is 12, the step is 64/25 = 2 and top is 18, so left = 2t mod 52 and the
    // square wraps back after 26 frames.
    const int left = (t * std::max(1, c->width / 25)) % std::max(1, c->width - side);
    const int top = (c->height - side) / 2;
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            putSample(frame->data[0] + y * frame->linesize[0], x, 235, depth);
        }
    }
    // The frame carries the current index, and the track moves on by one frame.
    frame->pts = track.nextPts++;
    return frame;
}

Frame nextAudioFrame(Track& track) {
    AVCodecContext* c = track.codec.get();
    Frame frame(av_frame_alloc());
    frame->format = c->sample_fmt;
    // An encoder that reports frame_size 0 takes any size, and 1024 samples are used.
    frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    frame->sample_rate = c->sample_rate;
    check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "a channel layout");
    check(av_frame_get_buffer(frame.get(), 0), "an audio frame");
    const int channels = c->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(c->sample_fmt) != 0;
    for (int i = 0; i < frame->nb_samples; ++i) {
        // The phase comes from the absolute sample index, so consecutive frames join without a
        // break. At a sample rate of 1, every sample falls on a whole number of periods and comes
        // out as 0.
        const double value =
            0.2 *
            std::sin(2 * M_PI * 440.0 * static_cast<double>(track.nextPts + i) / c->sample_rate);
        for (int channel = 0; channel < channels; ++channel) {
            const int plane = planar ? channel : 0;
            // In packed formats the channels alternate. With stereo, the right channel of sample 3
            // is at index 7.
            const int at = planar ? i : i * channels + channel;
            switch (c->sample_fmt) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<std::int16_t*>(frame->data[plane])[at] =
                        static_cast<std::int16_t>(value * 32767);
                    break;
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[plane])[at] = static_cast<float>(value);
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<std::int32_t*>(frame->data[plane])[at] =
                        static_cast<std::int32_t>(value * 2147483647.0);
                    break;
                default:
                    throw Failure("unexpected sample format");
            }
        }
    }
    frame->pts = track.nextPts;
    // A frame is never cut short, so the last one may run past endPts. With 1024 samples per frame
    // and endPts 44100, 44 frames reach 45056.
    track.nextPts += frame->nb_samples;
    return frame;
}

// Sends one frame (null: flush) and writes every packet that comes out.
void encode(AVFormatContext* output, Track& track, AVFrame* frame) {
    check(avcodec_send_frame(track.codec.get(), frame), "encoding");
    Packet packet(av_packet_alloc());
    while (true) {
        const int status = avcodec_receive_packet(track.codec.get(), packet.get());
        // EAGAIN means the encoder needs more input; EOF comes only after a flush has drained it.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
            return;
        }
        check(status, "encoding");
        // The muxer may change the stream's time base in avformat_write_header, so each packet is
        // rescaled from the codec's time base.
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        check(av_interleaved_write_frame(output, packet.get()), "writing");
    }
}

}  // namespace

bool writeMedia(const std::string& path, const MediaRecipe& recipe, std::string& error) {
    // Encoders report their statistics; only a failure is the caller's.
    av_log_set_level(AV_LOG_QUIET);
    try {
        AVFormatContext* made = nullptr;
        // The muxer is chosen by the recipe's container name.
        check(
            avformat_alloc_output_context2(&made, nullptr, recipe.container.c_str(), path.c_str()),
            "the " + recipe.container + " muxer");
        Output output(made);

        std::vector<Track> tracks;
        if (recipe.video) {
            tracks.push_back(addVideo(output.get(), *recipe.video, recipe.seconds));
        }
        if (recipe.audio) {
            tracks.push_back(addAudio(output.get(), *recipe.audio, recipe.seconds));
        }
        // The file is opened only after both tracks are set up, so a missing encoder or bad option
        // throws before anything is created at path.
        check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "opening " + path);
        check(avformat_write_header(output.get(), nullptr), "writing the header");

        // Interleave: always feed the track that is furthest behind.
        while (true) {
            // Video at nextPts 3 (0.12 s) against audio at 4096/44100 (about 0.093 s) feeds the
            // audio. Because the comparison is strict, a tie goes to the earlier track, which is
            // video.
            Track* behind = nullptr;
            for (Track& track : tracks) {
                if (track.nextPts < track.endPts &&
                    (behind == nullptr ||
                     av_compare_ts(track.nextPts, track.codec->time_base, behind->nextPts,
                                   behind->codec->time_base) < 0)) {
                    behind = &track;
                }
            }
            // No track is left that has not reached its endPts.
            if (behind == nullptr) {
                break;
            }
            const bool isVideo = behind->codec->codec_type == AVMEDIA_TYPE_VIDEO;
            Frame frame = isVideo ? nextVideoFrame(*behind) : nextAudioFrame(*behind);
            encode(output.get(), *behind, frame.get());
        }
        // A null frame flushes each encoder, writing the delayed packets a reordering encoder
        // still holds.
        for (Track& track : tracks) {
            encode(output.get(), track, nullptr);
        }
        check(av_write_trailer(output.get()), "writing the trailer");
        return true;
    } catch (const Failure& failure) {
        error = failure.what();
        return false;
    }
}

MediaRecipe slideShowRecipe(double seconds) {
    // At 0.5 frames per second each picture lasts two seconds; audio is mp2 at 44100.
    return {"matroska", MediaRecipe::Video{"libx264", "", 64, 48, "yuv420p", 0.5},
            MediaRecipe::Audio{"mp2", 44100}, seconds};
}

MediaRecipe shortPicturesRecipe(double pictureSeconds, double seconds) {
    return {"avi", MediaRecipe::Video{"mpeg4", "XVID", 64, 48, "yuv420p", 25.0, 0, pictureSeconds},
            MediaRecipe::Audio{"mp2", 44100}, seconds};
}

MediaRecipe hugeReferencesRecipe(double seconds) {
    // 4096x4096 10-bit 4:4:4 with 16 reference frames and no audio track.
    return {"matroska",
            MediaRecipe::Video{"libx264", "", 4096, 4096, "yuv444p10le", 25.0, 16, 0.0,
                               "preset=ultrafast"},
            std::nullopt, seconds};
}

MediaRecipe oneHertzRecipe(double seconds) {
    // A sample rate of 1 makes the time base one second per sample, so endPts is the length in
    // seconds, rounded.
    return {"wav", std::nullopt, MediaRecipe::Audio{"pcm_s16le", 1}, seconds};
}

}  // namespace devhost
