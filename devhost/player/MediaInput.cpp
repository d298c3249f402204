/*
 * Opens a media source with FFmpeg while keeping the library within the host's limits. All bytes
 * reach the library through readPacket and seekTo over the host's SourceBytes. These and the
 * interrupt callback share one Reading record, which counts the bytes delivered, holds the
 * deadline and notes which limit ended a read, so that limitReached can name it ahead of the
 * library's own error. open probes the format, refuses demuxers that read other files, opens the
 * context with nested opens and protocols barred, finds the streams without decoding pictures, and
 * last weighs them with beyondLimits.
 */
#include "devhost/player/MediaInput.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <QFileInfo>

// FFmpeg's headers are C.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "devhost/player/PictureNeeds.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/support/FileName.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// Allocated with av_malloc, since the I/O context takes it over; the destructor frees whatever
// buffer the context holds then.
constexpr int kBufferSize = 64 * 1024;

// Demuxers that read other files the source names.
constexpr const char* kMultiFileFormats[] = {"hls", "concat", "dash", "imf", "sdp", "rtsp", "rtp"};

// The processor time this thread has spent.
std::chrono::nanoseconds threadProcessing() {
    // Zeroed, so that a failing clock call yields zero rather than garbage.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

bool interrupted(MediaInput::Reading& reading) {
    // A stop or cancel is checked first, and only one flag is set per call. The flags stay set, so
    // every later call fails too, until armDeadline clears them.
    if (stopRequested() || (reading.cancel != nullptr && reading.cancel->load())) {
        reading.stopped = true;
    } else if (reading.playing ? std::chrono::steady_clock::now() > reading.deadline
                               : threadProcessing() - reading.processingStart >
                                     MediaInput::kProcessingAllowed) {
        reading.timedOut = true;
    }
    return reading.stopped || reading.timedOut;
}

int interruptCallback(void* opaque) {
    return interrupted(*static_cast<MediaInput::Reading*>(opaque)) ? 1 : 0;
}

int readPacket(void* opaque, std::uint8_t* into, int size) {
    auto& reading = *static_cast<MediaInput::Reading*>(opaque);
    if (interrupted(reading)) {
        return AVERROR_EXIT;
    }
    // While probing, only what remains of kReadBytes may be read. With 10,000 bytes left, a
    // 65,536-byte request gets 10,000; the next one finds none, sets budgetSpent and reports end
    // of file.
    const std::int64_t allowed =
        reading.playing ? size : MediaInput::kReadBytes - reading.delivered;
    if (allowed <= 0) {
        reading.budgetSpent = true;
        return AVERROR_EOF;
    }
    const qint64 copied = reading.source->readAt(reading.position, reinterpret_cast<char*>(into),
                                                 std::min<std::int64_t>(size, allowed));
    if (copied < 0) {
        // errno is passed on to the library as its error code.
        return AVERROR(errno);
    }
    if (copied == 0) {
        return AVERROR_EOF;
    }
    reading.position += copied;
    reading.delivered += copied;
    // copied is at most size, an int, so the narrowing fits.
    return static_cast<int>(copied);
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto& reading = *static_cast<MediaInput::Reading*>(opaque);
    const std::int64_t size = reading.source->size();
    std::int64_t target = 0;
    // The force bit only asks for the seek to be forced and leaves the target as it is.
    // AVSEEK_SIZE asks for the total size and does not move the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = reading.position + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    // delivered is left alone, so seeking back does not give back any of the byte budget.
    reading.position = target;
    return target;
}

// Every file a demuxer would open besides the source is refused.
int refuseNestedOpen(AVFormatContext* context, AVIOContext**, const char*, int, AVDictionary**) {
    // open sets the context's opaque to the reading record, so this flag lets limitReached name
    // the refusal.
    static_cast<MediaInput::Reading*>(context->opaque)->nestedOpenRefused = true;
    return AVERROR(EPERM);
}

QString describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

QString nameOf(const AVInputFormat* format) {
    return QString::fromUtf8(format->long_name != nullptr ? format->long_name : format->name);
}

bool readsOtherFiles(const AVInputFormat* format) {
    // Such formats do no reading through the host's I/O and open their input by name themselves.
    if ((format->flags & AVFMT_NOFILE) != 0) {
        return true;
    }
    return std::any_of(std::begin(kMultiFileFormats), std::end(kMultiFileFormats),
                       [format](const char* name) { return std::strcmp(format->name, name) == 0; });
}

}  // namespace

std::unique_ptr<MediaInput> MediaInput::open(const SourceBytes& source, const QString& name,
                                             QString& error) {
    // This sets the library's log level for the whole process.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->reading.source = &source;
    input->reading.processingStart = threadProcessing();

    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        error = "cannot be probed: out of memory";
        return nullptr;
    }
    // The write flag is 0 and there is no write callback: the context only reads.
    input->io =
        avio_alloc_context(buffer, kBufferSize, 0, &input->reading, readPacket, nullptr, seekTo);
    if (input->io == nullptr) {
        av_free(buffer);
        error = "cannot be probed: out of memory";
        return nullptr;
    }

    // Only the suffix of the name is of use to the probe; it is never opened.
    const QByteArray hint = encodeFileName(QFileInfo(name).fileName());
    const AVInputFormat* format = nullptr;
    // The probe reads at most kProbeBytes through readPacket. A status that is not negative but
    // comes with no format counts as unrecognised.
    int status = av_probe_input_buffer2(input->io, &format, hint.constData(), nullptr, 0,
                                        static_cast<unsigned>(kProbeBytes));
    if (status < 0 || format == nullptr) {
        error = input->limitReached();
        if (error.isEmpty()) {
            error = status == AVERROR_INVALIDDATA || status >= 0
                        ? "is not a media file the media library recognises"
                        : "cannot be opened as media: " + describe(status);
        }
        return nullptr;
    }
    // Checked before opening, so a playlist demuxer never starts to read.
    if (readsOtherFiles(format)) {
        error = "is a playlist or script naming other files (" + nameOf(format) +
                "); the host reads only the file it is given";
        return nullptr;
    }

    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        error = "cannot be probed: out of memory";
        return nullptr;
    }
    context->pb = input->io;
    // With the custom I/O flag the library leaves the I/O context to the destructor, which frees
    // it and its buffer.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // refuseNestedOpen and the interrupt callback both reach the same reading record.
    context->opaque = &input->reading;
    context->io_open = refuseNestedOpen;
    context->interrupt_callback = {interruptCallback, &input->reading};
    context->probesize = kProbeBytes;
    context->format_probesize = static_cast<int>(kProbeBytes);
    // Five seconds of stream time, in AV_TIME_BASE units.
    context->max_analyze_duration = 5 * AV_TIME_BASE;
    // No protocol may open anything: the only input is the host's own.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // The hint is passed only as the name: pb is already set, and the whitelist lets no protocol
    // open anything.
    status = avformat_open_input(&context, hint.constData(), format, &options);
    av_dict_free(&options);
    if (status < 0) {
        // avformat_open_input freed the context.
        error = input->limitReached();
        if (error.isEmpty()) {
            error = status == AVERROR_INVALIDDATA
                        ? "looks like " + nameOf(format) +
                              " but is damaged or cut short: " + describe(status)
                        : "cannot be opened as media: " + describe(status);
        }
        return nullptr;
    }
    // Stored as soon as it is open, so that every later failure still closes it in the destructor.
    input->context = context;
    // Finding the streams decodes a little of each. Pictures are not
    // decoded: the headers tell their size, and a decoder finding the rest
    // would keep whole pictures and their reference frames before the host
    // could weigh them (a few frames of 8192 x 8192 at 4:4:4 are gigabytes).
    // A picture may still not claim more than kLargestPicture pixels.
    std::vector<AVDictionary*> decoderOptions(context->nb_streams, nullptr);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        av_dict_set_int(&decoderOptions[i], "max_pixels", kLargestPicture, 0);
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            av_dict_set(&decoderOptions[i], "skip_frame", "all", 0);
        }
    }
    status = avformat_find_stream_info(context, decoderOptions.data());
    for (AVDictionary*& each : decoderOptions) {
        av_dict_free(&each);
    }
    if (status < 0) {
        error = input->limitReached();
        if (error.isEmpty()) {
            error = "cannot read its streams: " + describe(status);
        }
        return nullptr;
    }
    // Weighed only once the stream information has filled in the codec parameters it reads.
    error = input->beyondLimits();
    if (!error.isEmpty()) {
        return nullptr;
    }
    return input;
}

QString MediaInput::beyondLimits() const {
    // Only the best video stream and the best audio stream are weighed.
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters& codec = *context->streams[video]->codecpar;
        const std::optional<PictureNeeds> needs = pictureNeedsOf(codec);
        // The product is 64-bit so that large claimed sizes cannot overflow. 8192x8192 is exactly
        // the limit and passes; 8192x8200 is refused.
        if (needs && std::int64_t{needs->width} * needs->height > kLargestPicture) {
            return QString("has pictures of %1x%2 pixels, more than the %3 pixels the host decodes")
                .arg(needs->width)
                .arg(needs->height)
                .arg(kLargestPicture);
        }
        if (needs) {
            // For example, with 24 MiB pictures and 16 kept by the decoder, (16 + 5) × 24 = 504
            // MiB fits within 512 MiB; 17 kept gives 528 MiB and is refused.
            const std::int64_t bytes =
                needs->pictureBytes * (needs->keptPictures + kPicturesHeldBesideDecoder);
            if (bytes > kDecodedPictureBytes) {
                return QString(
                           "needs about %1 MiB for its decoded pictures (%2), more than the "
                           "%3 MiB the host allows")
                    .arg(bytes >> 20)
                    .arg(QString::fromStdString(needs->describe()))
                    .arg(kDecodedPictureBytes >> 20);
            }
        }
    }
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        const AVCodecParameters& codec = *context->streams[audio]->codecpar;
        // A rate of 0, which is unknown, is let through.
        if (codec.sample_rate != 0 &&
            (codec.sample_rate < kLowestSoundRate || codec.sample_rate > kHighestSoundRate)) {
            return QString("has sound at %1 Hz, outside the %2 to %3 Hz the host plays")
                .arg(codec.sample_rate)
                .arg(kLowestSoundRate)
                .arg(kHighestSoundRate);
        }
        if (codec.ch_layout.nb_channels > kMostChannels) {
            return QString("has sound in %1 channels, more than the %2 the host plays")
                .arg(codec.ch_layout.nb_channels)
                .arg(kMostChannels);
        }
    }
    return QString();
}

void MediaInput::beginPlayback(const std::atomic<bool>* cancel) {
    reading.playing = true;
    reading.cancel = cancel;
    // A budget spent while probing must not be reported while playing. The byte count itself is no
    // longer consulted once playing.
    reading.budgetSpent = false;
    armDeadline();
}

void MediaInput::armDeadline() {
    // The flags are cleared, but interrupted checks the stop request and cancel again, so a read
    // still fails while either is set.
    reading.stopped = false;
    reading.timedOut = false;
    reading.deadline = std::chrono::steady_clock::now() + kTimeAllowed;
}

MediaInput::~MediaInput() {
    if (context != nullptr) {
        avformat_close_input(&context);
    }
    if (io != nullptr) {
        // The context's current buffer is freed, since the library may have replaced the one open
        // allocated.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// The host's limit that ended the reading, or empty. It comes first, since
// the library then reports only the error it was given.
QString MediaInput::limitReached() const {
    if (reading.stopped) {
        return "was not read to the end: the host was asked to stop";
    }
    if (reading.timedOut) {
        // The message depends on the phase, because each phase has its own limit.
        return reading.playing ? QString("stalled: one read took longer than %1 seconds")
                                     .arg(kTimeAllowed.count())
                               : QString("could not be probed within %1 seconds of processing")
                                     .arg(kProcessingAllowed.count());
    }
    if (reading.nestedOpenRefused) {
        return "names other files to read; the host reads only the file it is given";
    }
    if (reading.budgetSpent) {
        // 32 MiB with kReadBytes as it stands.
        return QString("was not understood within the first %1 MiB; the host reads no more")
            .arg(kReadBytes / (1024 * 1024));
    }
    return QString();
}

}  // namespace devhost
