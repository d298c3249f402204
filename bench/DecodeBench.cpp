// Decoding a 640x360 H.264 clip and converting each picture for the window,
// on the one thread the player gives it: frames_per_second must stay well
// above clip_fps (25) for playback to keep up in real time on one core
// (realtime_factor above 1).

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "devhost/playback/MediaDecoder.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/tools/MediaWriter.h"

namespace {

// The clip length asked of the writer; kClipRate is not passed to it and serves only as the
// yardstick for the counters below.
constexpr double kClipSeconds = 4.0;
constexpr double kClipRate = 25.0;

void DecodeAndConvertH264(benchmark::State& state) {
    // The folder and the clip in it are removed when the function returns; the clip is written
    // once, before timing starts.
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mkv");
    std::string written;
    if (!devhost::writeMedia(clip.toStdString(),
                             {"matroska", devhost::MediaRecipe::Video{"libx264", "", 640, 360},
                              std::nullopt, kClipSeconds},
                             written)) {
        state.SkipWithError(("no H.264 clip: " + written).c_str());
        return;
    }
    std::int64_t frames = 0;
    // Each pass reopens the file and the decoder, so every pass decodes from the first picture and
    // opening costs are timed too.
    for (auto _ : state) {
        QString error;
        std::optional<devhost::SourceBytes> source =
            devhost::SourceBytes::open(clip, "media file", error);
        std::unique_ptr<devhost::MediaDecoder> decoder =
            source ? devhost::MediaDecoder::open(std::move(*source), clip, error) : nullptr;
        if (!decoder) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        decoder->beginPlayback(nullptr);
        devhost::MediaDecoder::Output out;
        devhost::PictureConverter converter;
        while (decoder->next(devhost::PlaybackQueue::Pictures, out) ==
               devhost::MediaDecoder::Step::Picture) {
            const QImage picture = converter.convert(out.picture.source->frame(), QSize());
            // Keeps the converted picture from being discarded as unused.
            benchmark::DoNotOptimize(picture.constBits());
            ++frames;
        }
    }
    // kIsRate divides the total over all passes by elapsed wall time (UseRealTime);
    // realtime_factor is clip seconds decoded per second, e.g. 500 frames in 2 s give 250 frames
    // per second and a factor of 10.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["clip_fps"] = kClipRate;
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kClipRate, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(DecodeAndConvertH264)->Unit(benchmark::kMillisecond)->UseRealTime();
