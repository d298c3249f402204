/*
 * Demuxes one source through the media library and decodes its best video and audio streams, one
 * step at a time on the calling thread. open builds the input, the stream model and up to two
 * codec contexts. next then receives from the codecs, feeds them queued packets and reads new
 * packets, returning as soon as it has a picture or a piece of sound, or when it is blocked, done
 * or failed. Packets wait in per-track queues bounded by count and bytes, and video buffers are
 * counted against a shared Budget through a custom allocator. seek flushes everything and drops
 * output before its target.
 */
#include "devhost/playback/MediaDecoder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/error.h>
}

#include "devhost/player/MediaInput.h"
#include "devhost/player/MediaProbe.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

// What the video decoder's pictures take now and took at most, against
// what they may take: every buffer it asks for is counted until the last
// picture made from it is gone, wherever that is.
struct MediaDecoder::Budget {
    explicit Budget(std::int64_t limit) : limit(limit) {}
    const std::int64_t limit;
    // Atomic because giveBack runs on whichever thread releases the last reference to a picture
    // buffer, which need not be the decoding thread.
    std::atomic<std::int64_t> held{0};
    std::atomic<std::int64_t> most{0};
    // Set by countedBuffer when it refuses a buffer; next turns it into a failure.
    std::atomic<bool> exceeded{false};
};

namespace {

// A read that fails this many times in a row, with no packet between, means
// the rest of the source cannot be read.
constexpr int kFailedReadsAllowed = 16;

QString describe(int code) {
    // The buffer starts zeroed, so it is terminated even if av_strerror writes nothing into it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

// One buffer of a picture, counted against the budget until it goes.
struct Counted {
    std::shared_ptr<MediaDecoder::Budget> budget;
    AVBufferRef* buffer;
};

// Runs when the last reference to the wrapping buffer goes: it subtracts the size counted in
// countedBuffer, then releases the decoder's own buffer and the holder. The shared_ptr in Counted
// keeps the Budget alive even after the decoder is destroyed.
void giveBack(void* opaque, std::uint8_t*) {
    auto* counted = static_cast<Counted*>(opaque);
    counted->budget->held -= counted->buffer->size;
    av_buffer_unref(&counted->buffer);
    delete counted;
}

// The decoder's own allocation, each buffer wrapped so that its release is
// counted; one that would take the pictures past the budget is refused,
// which the decoder reports as a failure to decode.
int countedBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    // The default allocator fills frame->buf first; failures and audio frames pass through
    // uncounted.
    const int status = avcodec_default_get_buffer2(codec, frame, flags);
    if (status < 0 || codec->codec_type != AVMEDIA_TYPE_VIDEO) {
        return status;
    }
    // opaque points at the decoder's shared_ptr member, set in openTrack.
    const auto& budget = *static_cast<std::shared_ptr<MediaDecoder::Budget>*>(codec->opaque);
    std::int64_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf) {
        bytes += buffer != nullptr ? buffer->size : 0;
    }
    // The whole picture is checked before any buffer is wrapped. For example, with a 100 MiB limit
    // and 98 MiB held, a 3 MiB picture is refused and exceeded is set.
    if (budget->held.load() + bytes > budget->limit) {
        budget->exceeded = true;
        av_frame_unref(frame);
        return AVERROR(ENOMEM);
    }
    for (AVBufferRef*& buffer : frame->buf) {
        if (buffer == nullptr) {
            continue;
        }
        // Each plane's buffer is swapped for a wrapper over the same data, so the decoder uses the
        // same memory while the release goes through giveBack. On failure, av_frame_unref also
        // drops any wrappers already made, which returns their bytes.
        auto* counted = new (std::nothrow) Counted{budget, buffer};
        AVBufferRef* wrapped =
            counted != nullptr ? av_buffer_create(buffer->data, buffer->size, giveBack, counted, 0)
                               : nullptr;
        if (wrapped == nullptr) {
            delete counted;
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        budget->held += buffer->size;
        buffer = wrapped;
    }
    // Raises most to the current held value; on a failed exchange, most is reloaded, and the loop
    // stops once it is already at least now, so a concurrent raise is not lost.
    std::int64_t most = budget->most.load();
    const std::int64_t now = budget->held.load();
    while (now > most && !budget->most.compare_exchange_weak(most, now)) {
    }
    return 0;
}

}  // namespace

// Sets error and returns null at each stage that fails: empty bytes, an input that will not open,
// no streams in the model, no decodable stream, or no memory for the packet or frame. The
// SourceBytes is moved into a heap member, so the object passed to MediaInput::open stays at one
// address for the decoder's life.
std::unique_ptr<MediaDecoder> MediaDecoder::open(SourceBytes source, const QString& name,
                                                 QString& error, std::int64_t pictureBudget) {
    if (source.size() == 0) {
        error = "is empty";
        return nullptr;
    }
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder);
    decoder->budget = std::make_shared<Budget>(pictureBudget);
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
    // Duration is in AV_TIME_BASE units: 90000000 gives 90 seconds. Without a positive duration,
    // length keeps its default.
    if (format.duration > 0) {
        decoder->length = static_cast<double>(format.duration) / AV_TIME_BASE;
    }
    decoder->openTrack(decoder->video, AVMEDIA_TYPE_VIDEO);
    decoder->openTrack(decoder->audio, AVMEDIA_TYPE_AUDIO);
    // Either track may be missing; only both missing is an error.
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

// Queued packets are freed with the counts kept in step; pictures already handed out still hold
// their Counted and thus the budget.
MediaDecoder::~MediaDecoder() {
    dropPackets(video);
    dropPackets(audio);
    avcodec_free_context(&video.codec);
    avcodec_free_context(&audio.codec);
    av_packet_free(&packet);
    av_frame_free(&decoded);
}

// Leaves track untouched when no stream of this kind exists or its codec cannot be opened. In the
// latter case, the model's entry loses flag 0x01 and its decoder name.
void MediaDecoder::openTrack(Track& track, int kind) {
    AVFormatContext& format = *input->format();
    const int index =
        av_find_best_stream(&format, static_cast<AVMediaType>(kind), -1, -1, nullptr, 0);
    if (index < 0) {
        return;
    }
    PlayerStream* stream = nullptr;
    // The model's ids are matched against the format's stream index; no match leaves stream null,
    // and the model is then not touched.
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
    if (context != nullptr && kind == AVMEDIA_TYPE_VIDEO) {
        // Set before avcodec_open2, so the first picture already goes through countedBuffer. It
        // points at the member, not a copy, and so stays valid while this decoder lives.
        context->opaque = &budget;
        context->get_buffer2 = countedBuffer;
    }
    // The comma expression sets the packet time base between copying the parameters and opening,
    // inside the same short-circuit chain.
    const bool opened = context != nullptr &&
                        avcodec_parameters_to_context(context, source.codecpar) >= 0 &&
                        (context->pkt_timebase = source.time_base, true) &&
                        avcodec_open2(context, codec, &options) >= 0;
    // Freed whether or not avcodec_open2 consumed the entries.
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

bool MediaDecoder::hasSound() const {
    return audio.codec != nullptr && sound != nullptr;
}

void MediaDecoder::decodeSoundFor(int rate, int channels) {
    sound = std::make_unique<SoundConverter>(rate, channels);
}

void MediaDecoder::beginPlayback(const std::atomic<bool>* cancel) {
    input->beginPlayback(cancel);
}

std::int64_t MediaDecoder::peakPictureBytes() const {
    return budget->most.load();
}

// Converts the best-effort timestamp to seconds from the file's start. For example, stamp 180000
// in a 1/90000 time base, with start_time 1000000, gives 2.0 - 1.0 = 1.0. Without a stamp, the
// first frame after open or seek is at 0, and later ones are one frame step on, or 0.04 seconds
// when the codec gives no frame rate.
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

// Audio also counts as ended when no converter was set up through decodeSoundFor, so its packets
// are discarded and next never waits on it.
bool MediaDecoder::ended(const Track& track) const {
    return track.codec == nullptr || track.drained || (&track == &audio && sound == nullptr);
}

bool MediaDecoder::picturesEnded() const {
    return ended(video);
}

bool MediaDecoder::soundEnded() const {
    return ended(audio);
}

// True with one picture. False when the codec needs input, has ended or reported an error, which
// is counted as skipped. Pictures before showFrom, as after a seek that landed on an earlier key
// frame, are dropped and the loop goes on.
bool MediaDecoder::receivePicture(QueuedPicture& picture) {
    while (!video.drained) {
        const int status = avcodec_receive_frame(video.codec, decoded);
        // Before the flush, EAGAIN asks for another packet; after it, any negative status falls to
        // the end case below.
        if (status == AVERROR(EAGAIN) && !video.flushed) {
            return false;
        }
        if (status == AVERROR_EOF || (video.flushed && status < 0)) {
            // A decoder flushed gives its last frames, then the end; an
            // error then is an end too.
            video.drained = true;
            return false;
        }
        if (status < 0) {
            ++skippedCount;
            return false;
        }
        const double seconds = secondsOf(video, *decoded);
        video.lastSeconds = seconds;
        if (seconds < showFrom) {
            av_frame_unref(decoded);
            continue;
        }
        picture.source = PictureSource::of(*decoded);
        picture.seconds = seconds;
        av_frame_unref(decoded);
        // A frame PictureSource cannot take is counted as skipped, and the next frame is tried.
        if (!picture.source) {
            ++skippedCount;
            continue;
        }
        picture.bytes = picture.source->bytes();
        return true;
    }
    return false;
}

// Converted pieces are handed out before the next frame is received. Each piece is stamped with
// its frame's start plus what was already converted from it, and its length is whole frames over
// the rate: 4096 bytes at 4 bytes per frame and 48000 Hz last 1024/48000, about 0.0213 seconds.
bool MediaDecoder::receiveSound(QueuedSound& piece) {
    while (true) {
        if (sound->pending()) {
            const double at = soundFrameSeconds + sound->convertedSeconds();
            QByteArray samples = sound->nextPiece();
            if (samples.isEmpty()) {
                continue;
            }
            const double frames = static_cast<double>(samples.size() / sound->frameBytes());
            piece = QueuedSound{std::move(samples), at, frames / sound->rate()};
            return true;
        }
        if (audio.drained) {
            return false;
        }
        const int status = avcodec_receive_frame(audio.codec, decoded);
        if (status == AVERROR(EAGAIN) && !audio.flushed) {
            return false;
        }
        if (status == AVERROR_EOF || (audio.flushed && status < 0)) {
            audio.drained = true;
            return false;
        }
        if (status < 0) {
            ++skippedCount;
            return false;
        }
        const double seconds = secondsOf(audio, *decoded);
        audio.lastSeconds = seconds;
        const double ends =
            seconds + (decoded->sample_rate > 0
                           ? static_cast<double>(decoded->nb_samples) / decoded->sample_rate
                           : 0.0);
        // A frame is kept if any of it ends after showFrom, so one straddling the seek point is
        // kept whole.
        if (ends > showFrom) {
            if (sound->begin(*decoded)) {
                soundFrameSeconds = seconds;
            } else {
                ++skippedCount;
            }
        }
        av_frame_unref(decoded);
    }
}

// One packet per call, so next can alternate between tracks; a packet the codec refuses is counted
// as skipped and dropped anyway. Once the input has ended and the queue is empty, a null packet
// flushes the codec once, and a refused flush ends the track at once.
bool MediaDecoder::feed(Track& track) {
    if (!track.packets.empty()) {
        AVPacket* front = track.packets.front();
        if (avcodec_send_packet(track.codec, front) < 0) {
            ++skippedCount;
        }
        track.packets.pop_front();
        packetBytes -= front->size;
        --packetCount;
        av_packet_free(&front);
        return true;
    }
    if (inputEnded && !track.flushed) {
        track.flushed = true;
        if (avcodec_send_packet(track.codec, nullptr) < 0) {
            track.drained = true;
        }
        return true;
    }
    return false;
}

// Keeps packetBytes and packetCount in step with the queues.
void MediaDecoder::dropPackets(Track& track) {
    for (AVPacket*& each : track.packets) {
        packetBytes -= each->size;
        --packetCount;
        av_packet_free(&each);
    }
    track.packets.clear();
}

// False only for a failure that ends playback, with failureText set; end of input and a few failed
// reads return true so that next goes on. A limit reported by the input is checked before the
// status.
bool MediaDecoder::readPacket() {
    AVFormatContext& format = *input->format();
    input->armDeadline();
    const int status = av_read_frame(&format, packet);
    if (status < 0) {
        failureText = input->limitReached();
        if (!failureText.isEmpty()) {
            return false;
        }
        if (status == AVERROR_EOF || avio_feof(format.pb)) {
            inputEnded = true;
            return true;
        }
        // Failed reads in a row are tolerated up to kFailedReadsAllowed, and the seventeenth
        // fails; any packet read resets the count.
        if (++failedReads > kFailedReadsAllowed) {
            failureText = "cannot be read further: " + describe(status);
            return false;
        }
        return true;
    }
    failedReads = 0;
    Track* track = packet->stream_index == video.index   ? &video
                   : packet->stream_index == audio.index ? &audio
                                                         : nullptr;
    // Packets of other streams, or of a track that has ended, are not kept.
    if (track == nullptr || ended(*track)) {
        av_packet_unref(packet);
        return true;
    }
    AVPacket* kept = av_packet_alloc();
    if (kept == nullptr) {
        av_packet_unref(packet);
        ++skippedCount;
        return true;
    }
    // The contents move into a new packet, leaving packet empty for the next read.
    av_packet_move_ref(kept, packet);
    track->packets.push_back(kept);
    packetBytes += kept->size;
    ++packetCount;
    mostPacketBytes = std::max(mostPacketBytes, packetBytes);
    return true;
}

// sides picks which outputs the caller has room for. Receiving comes before feeding, and feeding
// before reading, so queued packets are used up before more are read. Reading stops with Blocked
// at kPacketBytes or kPackets.
MediaDecoder::Step MediaDecoder::next(int sides, Output& out) {
    while (true) {
        // Checked first because a refused buffer otherwise shows only as a failed receive, counted
        // as skipped.
        if (budget->exceeded) {
            failureText = QString("needs more than the %1 MiB the host allows for decoded pictures")
                              .arg(budget->limit >> 20);
            return Step::Failed;
        }
        const bool wantSound = (sides & PlaybackQueue::Sound) != 0 && !soundEnded();
        const bool wantPictures = (sides & PlaybackQueue::Pictures) != 0 && !picturesEnded();
        if (wantSound && receiveSound(out.sound)) {
            return Step::Sound;
        }
        if (wantPictures && receivePicture(out.picture)) {
            return Step::Picture;
        }
        if (picturesEnded() && soundEnded()) {
            return Step::End;
        }
        if (!wantSound && !wantPictures) {
            return Step::Blocked;
        }
        const bool fedSound = wantSound && feed(audio);
        const bool fedPictures = wantPictures && feed(video);
        if (fedSound || fedPictures) {
            continue;
        }
        // Nothing to feed and no input left: each flushed track is marked drained, so the loop
        // reaches End instead of spinning.
        if (inputEnded) {
            // Flushed and still asking: a decoder that never says it is done.
            for (Track* track : {&audio, &video}) {
                track->drained = track->drained || track->flushed;
            }
            continue;
        }
        if (packetBytes >= kPacketBytes || packetCount >= kPackets) {
            return Step::Blocked;
        }
        if (!readPacket()) {
            return Step::Failed;
        }
    }
}

// Seeks every stream to the nearest key point at or before the target, then drops queued packets
// and codec state so decoding restarts from there. showFrom makes the receive steps drop what
// comes before the target. On failure, nothing is reset.
bool MediaDecoder::seek(double seconds) {
    AVFormatContext& format = *input->format();
    const std::int64_t start = format.start_time != AV_NOPTS_VALUE ? format.start_time : 0;
    // The file's start time may be anything: added without overflowing.
    const std::int64_t target =
        av_sat_add64(start, static_cast<std::int64_t>(seconds * AV_TIME_BASE));
    input->armDeadline();
    if (av_seek_frame(&format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    for (Track* track : {&video, &audio}) {
        dropPackets(*track);
        if (track->codec != nullptr) {
            avcodec_flush_buffers(track->codec);
            track->flushed = false;
            track->drained = false;
            track->lastSeconds = -1.0;
        }
    }
    if (sound) {
        sound->reset();
    }
    inputEnded = false;
    failedReads = 0;
    showFrom = seconds;
    return true;
}

}  // namespace devhost
