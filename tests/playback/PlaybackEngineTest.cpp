// The playback engine fed hostile media: each source is refused with one
// line, or plays to its end, in bounded time and with its frame queue within
// its bounds; a stop ends any read at once.

#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/playback/MediaDecoder.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/player/MediaInput.h"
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

// Each queue within its bounds (past them by at most one picture or one
// piece of sound), and the decoder's pictures within their budget.
void expectWithinBounds(const PlaybackEngine& engine) {
    const devhost::PlaybackQueue& queued = engine.queued();
    EXPECT_LE(queued.peakPictureCount(), PlaybackEngine::kQueuedPictures);
    EXPECT_LE(queued.peakPictureBytes(), PlaybackEngine::kQueuedPictureBytes + 1920LL * 1920 * 4);
    const double piece = (devhost::SoundConverter::kPieceFrames + 1024.0) / 48000;
    EXPECT_LE(queued.peakSoundSeconds(), PlaybackEngine::kQueuedSoundSeconds + piece);
    EXPECT_LE(queued.peakSoundBytes(), PlaybackEngine::kQueuedSoundBytes + piece * 48000 * 8 * 4);
    EXPECT_LE(engine.peakDecodedPictureBytes(), devhost::MediaInput::kDecodedPictureBytes);
}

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
    expectWithinBounds(engine);
}

INSTANTIATE_TEST_SUITE_P(Sources, HostileMediaPlayed, testing::ValuesIn(kSources),
                         testsupport::caseName<EngineCase>);

// The same sources decoded with their sound, as for an output at 48 kHz in
// stereo: every piece of sound is whole stereo frames and no larger than a
// piece, pictures and sound each come in time order, every source ends in
// bounded time, and a whole clip gives its whole second of sound.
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
    devhost::MediaDecoder::Output out;
    qsizetype soundBytes = 0;
    double lastPicture = -1e9;
    double lastSound = -1e9;
    QElapsedTimer decoding;
    decoding.start();
    devhost::MediaDecoder::Step step;
    const int both = devhost::PlaybackQueue::Pictures | devhost::PlaybackQueue::Sound;
    while (((step = decoder->next(both, out)) == devhost::MediaDecoder::Step::Picture ||
            step == devhost::MediaDecoder::Step::Sound) &&
           decoding.elapsed() < kPlayLimitMs) {
        if (step == devhost::MediaDecoder::Step::Sound) {
            ASSERT_EQ(out.sound.samples.size() % 4, 0);
            EXPECT_LE(out.sound.samples.size() / 4, devhost::SoundConverter::kPieceFrames + 1024);
            EXPECT_GT(out.sound.seconds, lastSound);
            lastSound = out.sound.seconds;
            soundBytes += out.sound.samples.size();
        } else {
            ASSERT_TRUE(out.picture.source);
            EXPECT_GT(out.picture.bytes, 0);
            EXPECT_GE(out.picture.seconds, lastPicture);
            lastPicture = out.picture.seconds;
        }
    }
    EXPECT_TRUE(step == devhost::MediaDecoder::Step::End ||
                step == devhost::MediaDecoder::Step::Failed)
        << "still decoding";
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

namespace {

using devhost::MediaRecipe;

// A source written for one test into `folder`, opened in `engine`.
bool openWritten(PlaybackEngine& engine, const QTemporaryDir& folder, const char* name,
                 const MediaRecipe& recipe, QString& error) {
    const QString path = folder.filePath(name);
    std::string written;
    if (!devhost::writeMedia(path.toStdString(), recipe, written)) {
        error = "cannot write the fixture: " + QString::fromStdString(written);
        return false;
    }
    std::optional<SourceBytes> source = SourceBytes::open(path, "media file", error);
    return source && engine.open(std::move(*source), path, error);
}

struct LongSoundCase {
    const char* name;
    const char* file;
    MediaRecipe recipe;
    double soundSeconds;
    int pictures;
};

// Sound that outlasts its pictures, or goes with pictures far apart, or
// comes alone at a rate far from the output's.
const LongSoundCase kLongSound[] = {
    LongSoundCase{"a slide show at a picture every two seconds beside 5 s of sound", "slides.mkv",
                  devhost::slideShowRecipe(5.0), 5.0, 3},
    LongSoundCase{"a 1 s picture track beside 4 s of sound", "short-pictures.avi",
                  devhost::shortPicturesRecipe(1.0, 4.0), 4.0, 25},
    LongSoundCase{"sound alone at 8 kHz",
                  "8k.wav",
                  {"wav", std::nullopt, MediaRecipe::Audio{"pcm_s16le", 8000}, 2.0},
                  2.0,
                  0},
    LongSoundCase{"sound alone at the lowest rate played, 1 kHz",
                  "1k.wav",
                  {"wav", std::nullopt, MediaRecipe::Audio{"pcm_s16le", 1000, 2}, 2.0},
                  2.0,
                  0},
};

class LongSound : public testing::TestWithParam<LongSoundCase> {};

}  // namespace

// The source ends only once its last sound has played and its last picture
// was shown; nothing of the sound is dropped and nothing is blamed on the
// output, which keeps pace (the silent one here, by the wall clock).
TEST_P(LongSound, PlaysItsSoundToItsEnd) {
    const LongSoundCase& c = GetParam();
    QTemporaryDir folder;
    PlaybackEngine engine;
    QString error;
    ASSERT_TRUE(openWritten(engine, folder, c.file, c.recipe, error)) << error.toStdString();
    int finished = 0;
    QStringList problems;
    QObject::connect(&engine, &PlaybackEngine::finished, [&] { ++finished; });
    QObject::connect(&engine, &PlaybackEngine::problem,
                     [&](const QString& text) { problems << text; });
    QElapsedTimer playing;
    playing.start();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished > 0; }, kPlayLimitMs)) << "at " << engine.position();
    const double took = playing.elapsed() / 1000.0;
    runUntil([] { return false; }, 100);
    EXPECT_EQ(finished, 1);
    EXPECT_GE(took, c.soundSeconds - 0.2) << "it ended before its sound";
    EXPECT_LT(took, c.soundSeconds + 3.0);
    EXPECT_GE(engine.playedSoundSeconds(), c.soundSeconds - 0.05);
    EXPECT_GE(engine.position(), c.soundSeconds - 0.2);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_EQ(engine.shownPictures() + engine.droppedPictures(), c.pictures);
    if (c.pictures < 5) {
        EXPECT_EQ(engine.droppedPictures(), 0);
    }
    expectWithinBounds(engine);
}

INSTANTIATE_TEST_SUITE_P(Sources, LongSound, testing::ValuesIn(kLongSound),
                         testsupport::caseName<LongSoundCase>);

namespace {

struct LateSideCase {
    const char* name;
    MediaRecipe recipe;
    // Whether the side that comes first is the sound.
    bool soundFirst;
};

// One side fills its queue while the other is still to come, far behind in
// the file: the decoder waits for the first side to be taken from.
const LateSideCase kLateSide[] = {
    LateSideCase{
        "pictures two minutes after the sound",
        {"matroska", MediaRecipe::Video{"mpeg4", "", 64, 48, "yuv420p", 25.0, 0, 1.0, "", 120.0},
         MediaRecipe::Audio{"mp2", 44100}, 121.0},
        true},
    LateSideCase{"sound after two thousand slides",
                 {"matroska", MediaRecipe::Video{"mpeg4", "", 64, 48, "yuv420p", 0.5},
                  MediaRecipe::Audio{"mp2", 44100, 1, 1.0, 4150.0}, 4200.0},
                 false},
};

class LateSide : public testing::TestWithParam<LateSideCase> {};

}  // namespace

TEST_P(LateSide, TheFirstSidePlaysWithoutWaitingForIt) {
    const LateSideCase& c = GetParam();
    QTemporaryDir folder;
    PlaybackEngine engine;
    QString error;
    ASSERT_TRUE(openWritten(engine, folder, "late.mkv", c.recipe, error)) << error.toStdString();
    engine.play();
    if (c.soundFirst) {
        EXPECT_TRUE(runUntil([&] { return engine.playedSoundSeconds() >= 0.5; }, 5000))
            << "sound played: " << engine.playedSoundSeconds();
    } else {
        EXPECT_TRUE(runUntil([&] { return engine.shownPictures() >= 2; }, 5000))
            << "pictures shown: " << engine.shownPictures();
    }
    expectWithinBounds(engine);
}

INSTANTIATE_TEST_SUITE_P(Sources, LateSide, testing::ValuesIn(kLateSide),
                         testsupport::caseName<LateSideCase>);

namespace {

// Transport streams joined byte after byte, as broadcasts are cut: each
// part keeps its own times, so the pictures' times leap where they meet.
bool openJoined(PlaybackEngine& engine, const QTemporaryDir& folder,
                const std::vector<double>& starts, QString& error) {
    QByteArray joined;
    for (const double start : starts) {
        const QString part = folder.filePath(QString("part-%1.ts").arg(start));
        std::string written;
        if (!devhost::writeMedia(
                part.toStdString(),
                {"mpegts",
                 MediaRecipe::Video{"mpeg4", "", 64, 48, "yuv420p", 25.0, 0, 0.0, "", start},
                 std::nullopt, 1.0},
                written)) {
            error = QString::fromStdString(written);
            return false;
        }
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly)) {
            error = "cannot read " + part;
            return false;
        }
        joined += file.readAll();
    }
    const QString path = folder.filePath("joined.ts");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(joined) != joined.size()) {
        error = "cannot write " + path;
        return false;
    }
    file.close();
    std::optional<SourceBytes> source = SourceBytes::open(path, "media file", error);
    return source && engine.open(std::move(*source), path, error);
}

}  // namespace

// Pictures whose times leap forward by a quarter of an hour, or back, with
// no sound to keep the time: the clock goes with them, so the source plays
// its two seconds of pictures in about two seconds, neither waiting for the
// leap nor racing through the rest as late.
TEST(PictureTimes, ThatLeapTakeTheClockWithThem) {
    struct Leap {
        const char* name;
        std::vector<double> starts;
    };
    for (const Leap& leap : {Leap{"forward", {0.0, 900.0}}, Leap{"back", {900.0, 0.0}}}) {
        const char* const name = leap.name;
        QTemporaryDir folder;
        PlaybackEngine engine;
        QString error;
        ASSERT_TRUE(openJoined(engine, folder, leap.starts, error))
            << name << ": " << error.toStdString();
        bool finished = false;
        QObject::connect(&engine, &PlaybackEngine::finished, [&] { finished = true; });
        QElapsedTimer playing;
        playing.start();
        engine.play();
        ASSERT_TRUE(runUntil([&] { return finished; }, kPlayLimitMs))
            << name << ": still at " << engine.position();
        EXPECT_LT(playing.elapsed(), 5000) << name;
        EXPECT_EQ(engine.shownPictures() + engine.droppedPictures(), 50) << name;
        EXPECT_LE(engine.droppedPictures(), 5) << name;
    }
}

// Without sound, the last picture stays up as long as the one before it
// did: a slide show's last slide is seen for its two seconds, not taken
// down the moment it is shown.
TEST(PictureTimes, TheLastPictureStaysAsLongAsTheOneBefore) {
    QTemporaryDir folder;
    PlaybackEngine engine;
    QString error;
    ASSERT_TRUE(openWritten(
        engine, folder, "slides.mkv",
        {"matroska", MediaRecipe::Video{"mpeg4", "", 64, 48, "yuv420p", 0.5}, std::nullopt, 6.0},
        error))
        << error.toStdString();
    bool finished = false;
    QObject::connect(&engine, &PlaybackEngine::finished, [&] { finished = true; });
    QElapsedTimer playing;
    playing.start();
    engine.play();
    ASSERT_TRUE(runUntil([&] { return finished; }, kPlayLimitMs));
    EXPECT_EQ(engine.shownPictures(), 3);
    EXPECT_GE(playing.elapsed(), 5800) << "the last slide was taken down at once";
    EXPECT_LT(playing.elapsed(), 8000);
}

namespace {

struct RefusedCase {
    const char* name;
    const char* file;
    MediaRecipe recipe;
    const char* refusal;
};

// Pictures whose decoder would keep gigabytes, sound at an absurd rate: each
// refused at once, with one line, before anything is decoded.
const RefusedCase kRefused[] = {
    RefusedCase{"4096x4096 pictures at 4:4:4 and 10 bits with 16 reference frames",
                "huge-references.mkv", devhost::hugeReferencesRecipe(0.08),
                "needs about 2016 MiB for its decoded pictures (4096x4096 pictures, 4:4:4 at 10 "
                "bits, 16 reference frames), more than the 512 MiB the host allows"},
    RefusedCase{"sound at 1 Hz", "1hz.wav", devhost::oneHertzRecipe(20000.0),
                "has sound at 1 Hz, outside the 1000 to 768000 Hz the host plays"},
    RefusedCase{"sound at 1 MHz",
                "1mhz.wav",
                {"wav", std::nullopt, MediaRecipe::Audio{"pcm_s16le", 1000000}, 0.01},
                "has sound at 1000000 Hz"},
};

class Refused : public testing::TestWithParam<RefusedCase> {};

}  // namespace

TEST_P(Refused, AtOnceWithOneLine) {
    const RefusedCase& c = GetParam();
    QTemporaryDir folder;
    PlaybackEngine engine;
    QString error;
    EXPECT_FALSE(openWritten(engine, folder, c.file, c.recipe, error));
    EXPECT_TRUE(error.contains(c.refusal)) << error.toStdString();
    EXPECT_FALSE(error.contains('\n'));
    EXPECT_FALSE(engine.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Sources, Refused, testing::ValuesIn(kRefused),
                         testsupport::caseName<RefusedCase>);

// The video decoder's pictures, those it keeps and those handed on, are
// held to the budget as it runs: a stream whose headers pass but whose
// decoder asks for more ends with the reason, having never taken more.
TEST(DecodedPictureBudget, HoldsTheDecoderToItAsItRuns) {
    QTemporaryDir folder;
    const QString path = folder.filePath("references.mkv");
    std::string written;
    ASSERT_TRUE(devhost::writeMedia(
        path.toStdString(),
        {"matroska", MediaRecipe::Video{"libx264", "", 320, 240, "yuv420p", 25.0, 4}, std::nullopt,
         1.0},
        written))
        << written;
    const qint64 picture = 320 * 240 * 3 / 2;
    struct Case {
        const char* name;
        qint64 budget;
        bool playsThrough;
    };
    for (const Case& c :
         {Case{"the host's budget", devhost::MediaInput::kDecodedPictureBytes, true},
          Case{"room for two pictures", 2 * picture + picture / 2, false}}) {
        QString error;
        std::optional<SourceBytes> source = SourceBytes::open(path, "media file", error);
        ASSERT_TRUE(source) << error.toStdString();
        std::unique_ptr<devhost::MediaDecoder> decoder =
            devhost::MediaDecoder::open(std::move(*source), path, error, c.budget);
        ASSERT_TRUE(decoder) << c.name << ": " << error.toStdString();
        decoder->beginPlayback(nullptr);
        devhost::MediaDecoder::Output out;
        std::vector<devhost::QueuedPicture> held;
        devhost::MediaDecoder::Step step;
        int pictures = 0;
        while ((step = decoder->next(devhost::PlaybackQueue::Pictures, out)) ==
               devhost::MediaDecoder::Step::Picture) {
            ++pictures;
            // As the window's queue does, a few pictures are held on to.
            held.push_back(std::move(out.picture));
            if (held.size() > 3) {
                held.erase(held.begin());
            }
        }
        EXPECT_EQ(step == devhost::MediaDecoder::Step::End, c.playsThrough) << c.name;
        EXPECT_EQ(pictures == 25, c.playsThrough) << c.name << ": " << pictures << " pictures";
        if (!c.playsThrough) {
            EXPECT_TRUE(decoder->failure().contains("needs more than")) << c.name;
        }
        EXPECT_GE(decoder->peakPictureBytes(), picture) << c.name;
        EXPECT_LE(decoder->peakPictureBytes(), c.budget) << c.name;
    }
}

// Pictures are converted at the size the video area shows them, with their
// shape kept, and the picture shown is converted again when the area
// changes, also while paused.
TEST(PlaybackEngineControls, PicturesComeAtTheSizeTheyAreShownAt) {
    QTemporaryDir folder;
    // Outlives the engine, which empties the picture as it goes.
    QList<QSize> sizes;
    PlaybackEngine engine;
    QString error;
    engine.showIn(QSize(160, 90));
    ASSERT_TRUE(openWritten(
        engine, folder, "four-by-three.avi",
        {"avi", MediaRecipe::Video{"mpeg4", "XVID", 320, 240}, std::nullopt, 2.0}, error))
        << error.toStdString();
    QObject::connect(&engine, &PlaybackEngine::pictureChanged,
                     [&](const QImage& picture) { sizes << picture.size(); });
    engine.play();
    ASSERT_TRUE(runUntil([&] { return engine.position() >= 0.3; }, kPlayLimitMs));
    engine.pause();
    runUntil([] { return false; }, 100);
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.first(), QSize(120, 90));
    EXPECT_EQ(sizes.count(QSize(120, 90)), sizes.size());
    const double paused = engine.position();
    const int shown = engine.shownPictures();
    engine.showIn(QSize(800, 800));
    EXPECT_EQ(sizes.last(), QSize(800, 600));
    EXPECT_EQ(engine.position(), paused);
    EXPECT_EQ(engine.shownPictures(), shown) << "the same picture, only converted again";
    engine.play();
    ASSERT_TRUE(runUntil([&] { return engine.position() >= paused + 0.3; }, kPlayLimitMs));
    EXPECT_EQ(sizes.last(), QSize(800, 600));
}
