// The playback engine fed hostile media: each source is refused with one
// line, or plays to its end, in bounded time and with its frame queue within
// its bounds; a stop ends any read at once.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/playback/MediaDecoder.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/RunUntil.h"

using devhost::PlaybackEngine;
using devhost::SourceBytes;

namespace {

// Far longer than any of these sources takes, far shorter than a hang.
constexpr int kPlayLimitMs = 30000;

QTemporaryDir* folder = nullptr;

QByteArray contentOf(const QString& name) {
    QFile file(folder->filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeBytes(const QString& name, const QByteArray& bytes) {
    QFile file(folder->filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void makeFixtures() {
    testsupport::writeHostileMedia(folder->path());
    using devhost::MediaRecipe;
    std::string error;
    ASSERT_TRUE(devhost::writeMedia(
        folder->filePath("clip.avi").toStdString(),
        {"avi", MediaRecipe::Video{"mpeg4", "XVID", 96, 64}, MediaRecipe::Audio{}, 1.0}, error))
        << error;
    const QByteArray clip = contentOf("clip.avi");
    writeBytes("truncated.avi", clip.left(clip.size() / 2));
    // Pictures damaged after the first few: the containers and the start
    // codes intact, what follows each start code overwritten.
    QByteArray damaged = clip;
    const QByteArray picture("\x00\x00\x01\xB6", 4);
    int at = damaged.indexOf(picture);
    for (int seen = 0; at >= 0; at = damaged.indexOf(picture, at + 4), ++seen) {
        for (int i = at + 4; seen >= 3 && i < at + 20 && i < damaged.size(); ++i) {
            damaged[i] = '\xFF';
        }
    }
    writeBytes("damaged.avi", damaged);
    QByteArray garbage(64 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    writeBytes("garbage.bin", garbage);
    // A header claiming a picture of 40000 x 40000 pixels.
    QByteArray huge = clip;
    const QByteArray size("\x60\x00\x00\x00\x40\x00\x00\x00", 8);  // 96, 64
    ASSERT_TRUE(huge.contains(size));
    huge.replace(size, QByteArray("\x40\x9c\x00\x00\x40\x9c\x00\x00", 8));
    writeBytes("huge-picture.avi", huge);
    writeBytes("empty.avi", QByteArray());
}

QString fixture(const char* name) {
    if (folder == nullptr) {
        folder = new QTemporaryDir;
        makeFixtures();
    }
    return folder->filePath(name);
}

struct FixturesRemover {
    ~FixturesRemover() { delete folder; }
} remover;

struct EngineCase {
    const char* name;
    const char* file;
    // In the one line of a source refused; null: it plays to its end.
    const char* refusal;
};

const EngineCase kSources[] = {
    EngineCase{"a clip", "clip.avi", nullptr},
    EngineCase{"a clip cut in half", "truncated.avi", nullptr},
    EngineCase{"a clip damaged in the middle", "damaged.avi", nullptr},
    EngineCase{"a header claiming a huge picture", "huge-picture.avi", nullptr},
    EngineCase{"an AVI header and 256 MB of zeros", "zeros-256m.avi", nullptr},
    EngineCase{"an AVI header and 2 GB of zeros", "zeros-2g.avi", nullptr},
    EngineCase{"an MPEG-TS start and 256 MB of zeros", "zeros-256m.ts", nullptr},
    EngineCase{"part of an AVI header and 256 MB of zeros", "header-cut-zeros.avi",
               "was not understood within the first 32 MiB"},
    EngineCase{"garbage", "garbage.bin", "is not a media file"},
    EngineCase{"an empty file", "empty.avi", "is empty"},
    EngineCase{"a playlist naming a FIFO", "fifo.m3u8", "is a playlist or script"},
    EngineCase{"a playlist whose variant is itself", "self.m3u8", "is a playlist or script"},
    EngineCase{"a concatenation script", "fifo.ffconcat", "is a playlist or script"}};

class HostileMediaPlayed : public testing::TestWithParam<EngineCase> {};

using testsupport::runUntil;

// Opens the fixture `file` in `engine`, as the player window does.
bool openFixture(PlaybackEngine& engine, const char* file, QString& error) {
    std::optional<SourceBytes> source = SourceBytes::open(fixture(file), "media file", error);
    return source && engine.open(std::move(*source), fixture(file), error);
}

}  // namespace

TEST_P(HostileMediaPlayed, IsRefusedOrPlaysToItsEndWithinBounds) {
    const EngineCase& c = GetParam();
    PlaybackEngine engine;
    int finished = 0;
    QObject::connect(&engine, &PlaybackEngine::finished, [&] { ++finished; });
    QString error;
    const bool opened = openFixture(engine, c.file, error);
    if (c.refusal != nullptr) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(error.contains(c.refusal)) << error.toStdString();
        EXPECT_FALSE(error.contains('\n'));
        return;
    }
    ASSERT_TRUE(opened) << error.toStdString();
    engine.play();
    EXPECT_TRUE(runUntil([&] { return finished > 0; }, kPlayLimitMs)) << "still playing";
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_LE(engine.peakQueuedBytes(), PlaybackEngine::kQueuedBytes);
}

INSTANTIATE_TEST_SUITE_P(Sources, HostileMediaPlayed, testing::ValuesIn(kSources),
                         testsupport::caseName<EngineCase>);

// The same sources decoded with their sound, as for an audio device: every
// block of sound is whole stereo frames, every source ends in bounded time,
// and a whole clip gives its whole second of sound.
class HostileMediaHeard : public testing::TestWithParam<EngineCase> {};

TEST_P(HostileMediaHeard, DecodesToItsEndInWholeFramesOfSound) {
    const EngineCase& c = GetParam();
    QString error;
    std::optional<SourceBytes> source = SourceBytes::open(fixture(c.file), "media file", error);
    ASSERT_TRUE(source) << error.toStdString();
    std::unique_ptr<devhost::MediaDecoder> decoder =
        devhost::MediaDecoder::open(std::move(*source), fixture(c.file), error);
    if (c.refusal != nullptr) {
        EXPECT_FALSE(decoder);
        return;
    }
    ASSERT_TRUE(decoder) << error.toStdString();
    decoder->decodeSoundFor(48000, 2);
    const std::atomic<bool> cancel{false};
    decoder->beginPlayback(&cancel);
    devhost::DecodedFrame frame;
    qsizetype soundBytes = 0;
    QElapsedTimer decoding;
    decoding.start();
    devhost::MediaDecoder::Step step;
    while ((step = decoder->next(frame)) == devhost::MediaDecoder::Step::Frame &&
           decoding.elapsed() < kPlayLimitMs) {
        ASSERT_EQ(frame.sound.size() % 4, 0);
        soundBytes += frame.sound.size();
        // A source with pictures keeps time by them alone.
        EXPECT_EQ(frame.keepsTime, !frame.picture.isNull() || !decoder->hasVideo());
    }
    EXPECT_NE(step, devhost::MediaDecoder::Step::Frame) << "still decoding";
    if (std::string(c.file) == "clip.avi") {
        EXPECT_NEAR(static_cast<double>(soundBytes) / 4, 48000.0, 4800.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, HostileMediaHeard, testing::ValuesIn(kSources),
                         testsupport::caseName<EngineCase>);

TEST(HostileMediaStopped, ClosingEndsALongReadAtOnce) {
    PlaybackEngine engine;
    QString error;
    ASSERT_TRUE(openFixture(engine, "zeros-2g.avi", error)) << error.toStdString();
    engine.play();
    runUntil([] { return false; }, 200);
    QElapsedTimer closing;
    closing.start();
    engine.close();
    // A hang guard, not a speed goal: a read of the 2 GB runs for seconds.
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_FALSE(engine.isOpen());
}

TEST(HostileMediaDamaged, PlayingPastDamageSaysWhatWasSkipped) {
    PlaybackEngine engine;
    QStringList problems;
    QObject::connect(&engine, &PlaybackEngine::problem,
                     [&](const QString& text) { problems << text; });
    bool finished = false;
    QObject::connect(&engine, &PlaybackEngine::finished, [&] { finished = true; });
    QString error;
    ASSERT_TRUE(openFixture(engine, "damaged.avi", error)) << error.toStdString();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished; }, kPlayLimitMs));
    EXPECT_GT(engine.skipped(), 0);
    EXPECT_TRUE(problems.join('\n').contains("skipped")) << problems.join('\n').toStdString();
}

TEST(PlaybackEngineControls, PauseHoldsThePictureAndSeekGoesThereAndPlaysOn) {
    PlaybackEngine engine;
    QString error;
    ASSERT_TRUE(openFixture(engine, "clip.avi", error)) << error.toStdString();
    ASSERT_GT(engine.duration(), 0.9);
    bool finished = false;
    QObject::connect(&engine, &PlaybackEngine::finished, [&] { finished = true; });
    int pictures = 0;
    QObject::connect(&engine, &PlaybackEngine::pictureChanged,
                     [&](const QImage& picture) { pictures += picture.isNull() ? 0 : 1; });
    engine.play();
    ASSERT_TRUE(runUntil([&] { return engine.position() >= 0.2; }, kPlayLimitMs));

    engine.pause();
    EXPECT_FALSE(engine.isPlaying());
    runUntil([] { return false; }, 100);
    const double paused = engine.position();
    runUntil([] { return false; }, 300);
    EXPECT_EQ(engine.position(), paused) << "the picture moved while paused";

    // Seeking while paused shows the picture there and stays.
    const int before = pictures;
    engine.seek(0.7);
    ASSERT_TRUE(runUntil([&] { return pictures > before; }, kPlayLimitMs));
    const double sought = engine.position();
    EXPECT_GE(sought, 0.7);
    EXPECT_LT(sought, 0.8);
    runUntil([] { return false; }, 200);
    EXPECT_EQ(engine.position(), sought);
    EXPECT_FALSE(finished);

    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished; }, kPlayLimitMs));
    EXPECT_GT(engine.position(), sought);
}
