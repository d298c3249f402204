// Real media files played by the development host: small files written with
// FFmpeg's encoders when the tests start, probed by the host, shown by the
// built plug-in.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/player/MediaProbe.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/support/DevhostRun.h"

using devhost::MediaRecipe;

namespace {

// Holds the fixture folder. It stays null until fixture() is first called, and the folder goes
// away when remover is destroyed at program exit.
QTemporaryDir* fixtures = nullptr;

// Declared ahead of fixture() because fixture() and makeFixtures() call each other.
void makeFixtures();

// Made on first use: each test runs in a process of its own, and most of the
// program's tests need no media.
QString fixture(const char* name) {
    if (fixtures == nullptr) {
        // The folder is assigned before makeFixtures() runs. makeFixtures() calls fixture() for
        // every file it writes, and with fixtures still null each of those calls would make
        // another folder and start over without end.
        fixtures = new QTemporaryDir;
        makeFixtures();
    }
    // This only joins the name to the folder, so a name that was never written, such as
    // "missing.avi", gives a path to a file that does not exist.
    return fixtures->filePath(name);
}

// An ASSERT in a void helper returns only from the helper. A recipe the writer refuses fails the
// running test, but makeFixtures() still goes on to the next file.
void write(const char* name, MediaRecipe recipe) {
    std::string error;
    ASSERT_TRUE(devhost::writeMedia(fixture(name).toStdString(), recipe, error)) << error;
}

// A copy of `source` with every `from` replaced by `to` (same length).
void patch(const char* source, const char* name, const QByteArray& from, const QByteArray& to) {
    QFile in(fixture(source));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // A recipe that no longer writes the `from` bytes fails here rather than leaving an unchanged
    // copy under the new name.
    ASSERT_TRUE(bytes.contains(from));
    // Every occurrence is replaced in place, so every later byte keeps its offset in the file.
    bytes.replace(from, to);
    QFile out(fixture(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void truncate(const char* source, const char* name, int size) {
    QFile in(fixture(source));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(fixture(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // read() returns at most `size` bytes. A source shorter than `size` is copied whole: 3000
    // bytes stops inside the headers, and 15000 stops after them, inside the data.
    out.write(in.read(size));
}

void makeFixtures() {
    using Video = MediaRecipe::Video;
    using Audio = MediaRecipe::Audio;
    write("xvid-mp3.avi", {"avi", Video{"mpeg4", "XVID"}, Audio{"libmp3lame", 44100}});
    write("mpeg4-mp2.mkv", {"matroska", Video{"mpeg4", ""}, Audio{"mp2", 44100}});
    write("mpeg4-aac.mp4", {"mp4", Video{"mpeg4", ""}, Audio{"aac", 44100}});
    write("pcm.wav", {"wav", std::nullopt, Audio{"pcm_s16le", 44100}});
    write("mpeg4-mp2.ts", {"mpegts", Video{"mpeg4", ""}, Audio{"mp2", 44100}});
    write("aac.ts", {"mpegts", std::nullopt, Audio{"aac", 44100}});
    write("video-only.avi", {"avi", Video{"mpeg4", "XVID"}, std::nullopt});
    // "ZZZZ" is a tag the media library has no decoder for. The probe test below checks that this
    // stream keeps the tag and gets an empty decoder name.
    patch("xvid-mp3.avi", "unknown-codec.avi", "XVID", "ZZZZ");
    truncate("xvid-mp3.avi", "cut-in-header.avi", 3000);
    truncate("xvid-mp3.avi", "cut-in-data.avi", 15000);
    QFile text(fixture("notes.txt"));
    text.open(QIODevice::WriteOnly);
    text.write("These are notes, not media.\n");
    // The temporary QFile creates a zero-byte file and closes it at the end of this statement.
    QFile(fixture("empty.avi")).open(QIODevice::WriteOnly);
}

// Removes the fixtures when the program ends.
struct FixturesRemover {
    // Runs at program exit. Deleting the QTemporaryDir removes the folder with its files, and when
    // no test used a fixture, fixtures is null and the delete does nothing.
    ~FixturesRemover() { delete fixtures; }
} remover;

QString rows(const char* videoDecoder, const char* videoFormat, const char* audioDecoder,
             const char* audioFormat) {
    // Builds the six rows --print writes, in this fixed order. The multi-argument arg() fills %1
    // to %4 in one pass, so a name that itself holds "%2" is not substituted again.
    return QString(
               "Video Render: Devhost Video Output\n"
               "Video Decoder: %1\n"
               "Video Format: %2\n"
               "Audio Render: Devhost Audio Output\n"
               "Audio Decoder: %3\n"
               "Audio Format: %4\n")
        .arg(videoDecoder, videoFormat, audioDecoder, audioFormat);
}

struct SourceCase {
    const char* name;
    const char* file;  // in the fixtures; "$" paths are used as they are
    int exitCode;
    QString expected;  // the printed rows, or the one line on stderr
};

class MediaSources : public testing::TestWithParam<SourceCase> {};

}  // namespace

TEST_P(MediaSources, PlayAsTheirStreamsImply) {
    const SourceCase& c = GetParam();
    // A leading '$' marks a path outside the fixtures; the '$' is skipped, so "$/dev/zero" becomes
    // "/dev/zero". Any other name is taken from the fixture folder.
    const QString path = c.file[0] == '$' ? QString(c.file + 1) : fixture(c.file);
    const testsupport::DevhostRun played = testsupport::runDevhost({"--print", path});
    EXPECT_EQ(played.exitCode, c.exitCode) << c.name << ": " << played.errors.toStdString();
    // Exit code 0 means the rows go to stdout with nothing on stderr. Any other code means stdout
    // stays empty and stderr holds exactly one line.
    if (c.exitCode == 0) {
        EXPECT_EQ(played.output.toStdString(), c.expected.toStdString()) << c.name;
        EXPECT_EQ(played.errors.toStdString(), "") << c.name;
    } else {
        EXPECT_EQ(played.output.toStdString(), "") << c.name;
        // For example, the "missing" case expects "devhost: <fixture folder>/missing.avi: no such
        // file" and a newline.
        EXPECT_EQ(played.errors.toStdString(),
                  ("devhost: " + path + ": " + c.expected + "\n").toStdString())
            << c.name;
    }
}

// Every case here exits 0. The unknown-codec file still prints its audio rows, with empty video
// decoder and format rows, and the file cut in its data still prints all four rows.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MediaSources,
    testing::Values(
        SourceCase{"AVI, XVID and MP3", "xvid-mp3.avi", 0,
                   rows("MPEG-4 part 2", "XviD Mpeg-4 Video", "MP3 (MPEG audio layer 3)",
                        "MPEG-1 Layer-3 Audio (mp3) (Tag 85)")},
        SourceCase{"Matroska: no RIFF tags, named through the tables", "mpeg4-mp2.mkv", 0,
                   rows("MPEG-4 part 2", "FFMPEG Mpeg-4 Video", "MP2 (MPEG audio layer 2)",
                        "MPEG-1 Layer-2 Audio (mp2) (Tag 80)")},
        SourceCase{"MP4: its own tag 'mp4v' maps back to the codec, but names no format",
                   "mpeg4-aac.mp4", 0,
                   rows("MPEG-4 part 2", "", "AAC (Advanced Audio Coding)",
                        "AAC (Advanced Audio Coding) (Tag 255)")},
        SourceCase{"MPEG-TS: its stream types are no RIFF tags", "mpeg4-mp2.ts", 0,
                   rows("MPEG-4 part 2", "FFMPEG Mpeg-4 Video", "MP2 (MPEG audio layer 2)",
                        "MPEG-1 Layer-2 Audio (mp2) (Tag 80)")},
        SourceCase{
            "AAC in MPEG-TS", "aac.ts", 0,
            rows("", "", "AAC (Advanced Audio Coding)", "AAC (Advanced Audio Coding) (Tag 255)")},
        SourceCase{"WAV", "pcm.wav", 0,
                   rows("", "", "PCM signed 16-bit little-endian", "PCM Audio (Tag 1)")},
        SourceCase{"no audio", "video-only.avi", 0,
                   rows("MPEG-4 part 2", "XviD Mpeg-4 Video", "", "")},
        SourceCase{"a codec the media library does not know: nothing to play", "unknown-codec.avi",
                   0,
                   rows("", "", "MP3 (MPEG audio layer 3)", "MPEG-1 Layer-3 Audio (mp3) (Tag 85)")},
        SourceCase{"cut short after its headers", "cut-in-data.avi", 0,
                   rows("MPEG-4 part 2", "XviD Mpeg-4 Video", "MP3 (MPEG audio layer 3)",
                        "MPEG-1 Layer-3 Audio (mp3) (Tag 85)")}));

// Every case here exits 2. The expected text is the part of the stderr line after "devhost:
// <path>: ".
INSTANTIATE_TEST_SUITE_P(
    BadInput, MediaSources,
    testing::Values(
        SourceCase{"missing", "missing.avi", 2, "no such file"},
        SourceCase{"directory", "$/tmp", 2, "is a directory, not a scenario or media file"},
        SourceCase{"unreadable", "$/proc/self/mem", 2, "cannot be read: Input/output error"},
        SourceCase{"device", "$/dev/zero", 2, "is not a regular file"},
        SourceCase{"not media", "notes.txt", 2, "is not a media file the media library recognises"},
        SourceCase{"empty", "empty.avi", 2, "is empty"},
        SourceCase{"cut short in its headers", "cut-in-header.avi", 2,
                   "looks like AVI (Audio Video Interleaved) but is damaged or cut short: Invalid "
                   "data found when processing input"}));

TEST(MediaProbe, GivesEachStreamItsIdFlagsTagAndDecoder) {
    QString error;
    // The source bytes are opened first and then probed. Streams come back numbered from 0 in the
    // order the file holds them.
    const auto source = devhost::SourceBytes::open(fixture("unknown-codec.avi"), "file", error);
    ASSERT_TRUE(source) << error.toStdString();
    const auto model = devhost::MediaProbe::probe(*source, "unknown-codec.avi", error);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_EQ(model->streams.size(), 2u);
    const auto& video = model->streams[0];
    EXPECT_EQ(video.id, 0u);
    EXPECT_EQ(video.typeFlags, 0x10u) << "no decoder, so not one the player would play";
    EXPECT_EQ(video.fourCC, "ZZZZ");
    EXPECT_EQ(video.decoderName, "");
    const auto& audio = model->streams[1];
    EXPECT_EQ(audio.id, 1u);
    EXPECT_EQ(audio.typeFlags, 0x21u);
    // 0x55 is 85, the tag the --print rows show as "(Tag 85)" for this file's MP3 stream.
    EXPECT_EQ(audio.formatTag, 0x55u);
    EXPECT_EQ(audio.decoderName, "MP3 (MPEG audio layer 3)");
}
