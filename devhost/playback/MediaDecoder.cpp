#include "devhost/playback/MediaDecoder.h"

#include <limits>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "devhost/player/MediaInput.h"
#include "devhost/player/MediaProbe.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

namespace {

// A read that fails this many times in a row, with no packet between, means
// the rest of the source cannot be read.
constexpr int kFailedReadsAllowed = 16;

QString describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

}  // namespace

std::unique_ptr<MediaDecoder> MediaDecoder::open(SourceBytes source, const QString& name,
                                                 QString& error) {
    if (source.size() == 0) {
        error = "is empty";
        return nullptr;
    }
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder);
    decoder->bytes = std::make_unique<SourceBytes>(std::move(source));
    decoder->input = MediaInput::open(*decoder->bytes, name, error);
    if (!decoder->input) {
        return nullptr;
    }
    AVFormatContext& format = *decoder->input->format();
    decoder->streams = MediaProbe::modelOf(format);
    if (decoder->streams.streams.empty()) {
        error = "has no video or audio stream";
        return nullptr;
    }
    if (format.duration > 0) {
        decoder->length = static_cast<double>(format.duration) / AV_TIME_BASE;
    }
    decoder->openTrack(decoder->video, AVMEDIA_TYPE_VIDEO);
    decoder->openTrack(decoder->audio, AVMEDIA_TYPE_AUDIO);
    if (decoder->video.codec == nullptr && decoder->audio.codec == nullptr) {
        error = "has no stream the media library can decode";
        return nullptr;
    }
    decoder->packet = av_packet_alloc();
    decoder->decoded = av_frame_alloc();
    if (decoder->packet == nullptr || decoder->decoded == nullptr) {
        error = "cannot be played: out of memory";
        return nullptr;
    }
    return decoder;
}

MediaDecoder::~MediaDecoder() {
    avcodec_free_context(&video.codec);
    avcodec_free_context(&audio.codec);
    av_packet_free(&packet);
    av_frame_free(&decoded);
}

void MediaDecoder::openTrack(Track& track, int kind) {
    AVFormatContext& format = *input->format();
    const int index =
        av_find_best_stream(&format, static_cast<AVMediaType>(kind), -1, -1, nullptr, 0);
    if (index < 0) {
        return;
    }
    PlayerStream* stream = nullptr;
    for (PlayerStream& each : streams.streams) {
        if (each.id == static_cast<std::uint64_t>(index)) {
            stream = &each;
        }
    }
    const AVStream& source = *format.streams[index];
    const AVCodec* codec = avcodec_find_decoder(source.codecpar->codec_id);
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVDictionary* options = nullptr;
    // The same bound on a picture as while the streams were found; one
    // thread, since the pipeline's one decoding thread is its whole cost.
    av_dict_set_int(&options, "max_pixels", MediaInput::kLargestPicture, 0);
    av_dict_set(&options, "threads", "1", 0);
    const bool opened = context != nullptr &&
                        avcodec_parameters_to_context(context, source.codecpar) >= 0 &&
                        (context->pkt_timebase = source.time_base, true) &&
                        avcodec_open2(context, codec, &options) >= 0;
    av_dict_free(&options);
    if (!opened) {
        avcodec_free_context(&context);
        if (stream != nullptr) {
            stream->typeFlags &= ~0x01u;
            stream->decoderName.clear();
        }
        return;
    }
    track.index = index;
    track.codec = context;
    if (stream != nullptr) {
        stream->decoderName = codec->long_name != nullptr ? codec->long_name : codec->name;
    }
}

bool MediaDecoder::hasVideo() const {
    return video.codec != nullptr;
}

void MediaDecoder::decodeSoundFor(int rate, int channels) {
    sound = std::make_unique<SoundConverter>(rate, channels);
}

void MediaDecoder::beginPlayback(const std::atomic<bool>* cancel) {
    input->beginPlayback(cancel);
}

double MediaDecoder::secondsOf(const Track& track, const AVFrame& frame) const {
    const AVFormatContext& format = *input->format();
    const std::int64_t stamp = frame.best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        // One frame on from the last, as near as the stream says.
        const double step =
            track.codec->framerate.num > 0 ? av_q2d(av_inv_q(track.codec->framerate)) : 0.04;
        return track.lastSeconds < 0 ? 0.0 : track.lastSeconds + step;
    }
    const double start = format.start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(format.start_time) / AV_TIME_BASE
                             : 0.0;
    return static_cast<double>(stamp) * av_q2d(format.streams[track.index]->time_base) - start;
}

bool MediaDecoder::receive(Track& track, DecodedFrame& frame) {
    if (track.codec == nullptr || track.drained) {
        return false;
    }
    while (true) {
        const int status = avcodec_receive_frame(track.codec, decoded);
        if (status == AVERROR_EOF || (draining && status < 0)) {
            // A decoder flushed gives its last frames, then the end; an
            // error then is an end too.
            track.drained = true;
            return false;
        }
        if (status == AVERROR(EAGAIN)) {
            return false;
        }
        if (status < 0) {
            ++skippedCount;
            return false;
        }
        const double seconds = secondsOf(track, *decoded);
        track.lastSeconds = seconds;
        const bool isVideo = &track == &video;
        // Sound keeps the time only where there is no picture to.
        const bool keepsTime = isVideo || !hasVideo();
        const bool heard = !isVideo && sound != nullptr;
        const bool wanted = seconds >= showFrom && (keepsTime || heard);
        frame.keepsTime = keepsTime;
        if (wanted && isVideo) {
            frame.picture = converter.convert(*decoded);
            if (frame.picture.isNull()) {
                ++skippedCount;
            }
        } else {
            frame.picture = QImage();
        }
        frame.sound = wanted && heard ? sound->convert(*decoded) : QByteArray();
        if (wanted && heard && frame.sound.isEmpty()) {
            ++skippedCount;
        }
        av_frame_unref(decoded);
        if (wanted && (!isVideo || !frame.picture.isNull())) {
            frame.seconds = seconds;
            return true;
        }
    }
}

void MediaDecoder::startDraining() {
    draining = true;
    for (Track* track : {&video, &audio}) {
        if (track->codec != nullptr && avcodec_send_packet(track->codec, nullptr) < 0) {
            track->drained = true;
        }
    }
}

MediaDecoder::Step MediaDecoder::next(DecodedFrame& frame) {
    AVFormatContext& format = *input->format();
    while (true) {
        if (receive(video, frame) || receive(audio, frame)) {
            return Step::Frame;
        }
        if (draining) {
            if ((video.codec == nullptr || video.drained) &&
                (audio.codec == nullptr || audio.drained)) {
                return Step::End;
            }
            continue;
        }
        input->armDeadline();
        const int status = av_read_frame(&format, packet);
        if (status < 0) {
            failureText = input->limitReached();
            if (!failureText.isEmpty()) {
                return Step::Failed;
            }
            if (status == AVERROR_EOF || avio_feof(format.pb)) {
                startDraining();
                continue;
            }
            if (++failedReads > kFailedReadsAllowed) {
                failureText = "cannot be read further: " + describe(status);
                return Step::Failed;
            }
            continue;
        }
        failedReads = 0;
        Track* track = packet->stream_index == video.index   ? &video
                       : packet->stream_index == audio.index ? &audio
                                                             : nullptr;
        if (track != nullptr && avcodec_send_packet(track->codec, packet) < 0) {
            ++skippedCount;
        }
        av_packet_unref(packet);
    }
}

bool MediaDecoder::seek(double seconds) {
    AVFormatContext& format = *input->format();
    const std::int64_t start = format.start_time != AV_NOPTS_VALUE ? format.start_time : 0;
    const std::int64_t target = start + static_cast<std::int64_t>(seconds * AV_TIME_BASE);
    input->armDeadline();
    if (av_seek_frame(&format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    for (Track* track : {&video, &audio}) {
        if (track->codec != nullptr) {
            avcodec_flush_buffers(track->codec);
            track->drained = false;
            track->lastSeconds = -1.0;
        }
    }
    draining = false;
    failedReads = 0;
    showFrom = seconds;
    return true;
}

}  // namespace devhost
