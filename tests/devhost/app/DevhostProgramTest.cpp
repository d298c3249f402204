// The devhost program run as a user runs it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/DevhostRun.h"

using testsupport::DevhostRun;
using testsupport::runDevhost;

namespace {

// Writes `bytes` to `name` inside the temporary directory and returns the full path, which the
// runs below pass to devhost. The file closes when `file` leaves scope, before that path is read.
QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes) {
    QFile file(directory.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// The six lines --print gives for the built-in sample, caption then value, in window order. The
// run with no source and the run with FILEINFO_SAMPLE_SCENARIO are both compared to this text
// exactly.
const char* const kSampleRows =
    "Video Render: Devhost Video Output\n"
    "Video Decoder: MPEG-4 part 2\n"
    "Video Format: XviD Mpeg-4 Video\n"
    "Audio Render: Devhost Audio Output\n"
    "Audio Decoder: MP3 (MPEG audio layer 3)\n"
    "Audio Format: MPEG-1 Layer-3 Audio (mp3) (Tag 85)\n";

}  // namespace

// No --library is given, so the run shows whatever plug-in the program loads by default. Only the
// picture's size and its drawn content are checked.
TEST(DevhostProgram, ScreenshotWritesThePluginsWindow) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath("window.png");

    const DevhostRun run = runDevhost({"--screenshot", file});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 50);
    EXPECT_GT(image.height(), 50);
    // Text and boxes were drawn: the picture is not one flat colour.
    const QRgb background = image.pixel(0, 0);
    // Counts the pixels that differ from the top-left one. A blank window would give zero, and
    // text and box borders give far more than 100.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 100);
}

// A library that does not exist ends the run with status 1 before anything is drawn, so no
// screenshot file may be left behind.
TEST(DevhostProgram, ReportsALibraryItCannotLoad) {
    QTemporaryDir directory;
    const DevhostRun run = runDevhost({"--library", "/nonexistent/libNothing.so", "--screenshot",
                                       directory.filePath("never.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("'/nonexistent/libNothing.so' does not exist"))
        << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(directory.filePath("never.png")));
}

// A screenshot path that cannot be written gives status 2, the status the bad-source cases below
// also expect, not the 1 of an unloadable library.
TEST(DevhostProgram, ReportsAScreenshotItCannotWrite) {
    const DevhostRun run = runDevhost({"--screenshot", "/nonexistent/dir/window.png"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains("cannot write the screenshot")) << run.errors.toStdString();
}

// With no source file, --print uses the built-in sample. Standard error must stay empty, so
// scripts can read standard output alone.
TEST(DevhostProgram, PrintsTheRowsOfTheBuiltInSample) {
    const DevhostRun run = runDevhost({"--print"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, kSampleRows);
    EXPECT_EQ(run.errors.toStdString(), "") << "nothing but the rows is said";
}

TEST(DevhostProgram, PrintsTheRowsOfAScenarioFile) {
    const DevhostRun run = runDevhost({"--print", FILEINFO_SAMPLE_SCENARIO});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, kSampleRows);
}

// The JSON is for scripts: the window's rows under ids that do not change
// with the language, and what the player answered.
TEST(DevhostProgram, PrintsTheWindowAndThePlayerAsJson) {
    QTemporaryDir directory;
    const QString scenario = writeFile(directory, "changed.json", R"({
        "player": {"videoRenderer": "V\u00e9", "audioRenderer": "A",
                   "streams": [{"kind": "audio", "formatTag": 57005, "decoder": "d"}]},
        "messages": ["Playback.Playing.New", {"topic": "Playback.Stopped", "player": {"streams": [
            {"id": 7, "kind": "video", "fourCC": "H264", "decoder": "h"},
            {"id": 8, "flags": 16, "fourCC": "VP80", "decoder": "no decoder bit"},
            {"id": 9, "flags": 49, "fourCC": "MIX1", "formatTag": 1, "decoder": "both"},
            {"id": 10, "flags": 5, "decoder": "data"}]}}]
    })");
    const DevhostRun run = runDevhost({"--json", scenario});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QJsonParseError error{};
    const QJsonObject output = QJsonDocument::fromJson(run.output.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.output.toStdString();
    // QJsonObject::keys returns the keys sorted, so this requires exactly these five top-level
    // keys, with none extra.
    EXPECT_EQ(output.keys(), QStringList({"player", "rows", "title", "visible", "widgets"}));
    EXPECT_EQ(output["title"].toString(), "Video Information");
    EXPECT_TRUE(output["visible"].toBool());

    // The rows the second message left, in window order: the first video
    // stream the plug-in lists, and the mixed one as its first audio stream.
    const QJsonArray expectedRows = QJsonDocument::fromJson(R"json([
        {"id": "videoRender", "caption": "Video Render:", "value": "V\u00e9"},
        {"id": "videoDecoder", "caption": "Video Decoder:", "value": "h"},
        {"id": "videoFormat", "caption": "Video Format:", "value": "H.264 (AVC)"},
        {"id": "audioRender", "caption": "Audio Render:", "value": "A"},
        {"id": "audioDecoder", "caption": "Audio Decoder:", "value": "both"},
        {"id": "audioFormat", "caption": "Audio Format:", "value": "PCM Audio (Tag 1)"}
    ])json")
                                        .array();
    // Format values are built from the stream: FourCC H264 gives "H.264 (AVC)" and format tag 1
    // gives "PCM Audio (Tag 1)". The single audio stream of the first message leaves no trace.
    EXPECT_EQ(output["rows"].toArray(), expectedRows) << run.output.toStdString();

    // Every stream the player has, the ones the plug-in does not list too.
    const QJsonObject expectedPlayer = QJsonDocument::fromJson(R"({
        "videoRenderer": "V\u00e9", "audioRenderer": "A", "basicPlayback": true,
        "streams": [
            {"id": 7, "kind": "video", "flags": 17, "fourCC": "H264", "decoder": "h",
             "seenByPlugin": true},
            {"id": 8, "kind": "video", "flags": 16, "fourCC": "VP80", "decoder": "no decoder bit",
             "seenByPlugin": false},
            {"id": 9, "kind": "video+audio", "flags": 49, "fourCC": "MIX1", "formatTag": 1,
             "decoder": "both", "seenByPlugin": true},
            {"id": 10, "kind": "other", "flags": 5, "decoder": "data", "seenByPlugin": false}
        ]
    })")
                                           .object();
    // Stream 7, given only a kind, comes back with flags 17. Streams 8 and 10 keep the flags they
    // were given (16 and 5). basicPlayback appears although the scenario never sets it.
    EXPECT_EQ(output["player"].toObject(), expectedPlayer) << run.output.toStdString();
}

// Only the captions and the title follow the language: a script finds the
// same ids and values, the audio format's translated word included.
TEST(DevhostProgram, JsonIdsAndValuesDoNotChangeWithTheLanguage) {
    // Both runs read the same scenario and differ only in --lang, so any difference in ids or
    // values would come from the language.
    const DevhostRun english = runDevhost({"--json", FILEINFO_SAMPLE_SCENARIO});
    const DevhostRun german = runDevhost({"--json", "--lang", "de", FILEINFO_SAMPLE_SCENARIO});
    ASSERT_EQ(english.exitCode, 0) << english.errors.toStdString();
    ASSERT_EQ(german.exitCode, 0) << german.errors.toStdString();
    const QJsonObject englishOutput = QJsonDocument::fromJson(english.output.toUtf8()).object();
    const QJsonObject germanOutput = QJsonDocument::fromJson(german.output.toUtf8()).object();
    EXPECT_EQ(germanOutput["title"].toString(), "Videoinformationen");

    const QJsonArray englishRows = englishOutput["rows"].toArray();
    const QJsonArray germanRows = germanOutput["rows"].toArray();
    ASSERT_EQ(englishRows.size(), 6);
    ASSERT_EQ(germanRows.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QJsonObject inEnglish = englishRows[i].toObject();
        const QJsonObject inGerman = germanRows[i].toObject();
        // Converts to std::string so that gtest prints both values when a comparison fails.
        const auto text = [](const QJsonObject& row, const char* key) {
            return row[key].toString().toStdString();
        };
        EXPECT_EQ(text(inGerman, "id"), text(inEnglish, "id")) << "row " << i;
        EXPECT_EQ(text(inGerman, "value"), text(inEnglish, "value")) << "row " << i;
        // Every one of the six captions must differ, so each row's caption has its own German
        // text.
        EXPECT_NE(text(inGerman, "caption"), text(inEnglish, "caption")) << "row " << i;
    }
    // The sixth row's value keeps the English "Tag" here, while --print in German shows "Kennung"
    // (see ShowsThePluginsTextsInAnInstalledLanguage). The JSON value stays untranslated.
    EXPECT_EQ(germanRows[5].toObject()["value"].toString().toStdString(),
              "MPEG-1 Layer-3 Audio (mp3) (Tag 85)");
    EXPECT_EQ(germanOutput["player"], englishOutput["player"]);
}

struct BadSource {
    const char* name;
    QByteArray content;  // written to a file unless `path` is given
    const char* path;
    const char* error;
};

class DevhostBadSources : public testing::TestWithParam<BadSource> {};

TEST_P(DevhostBadSources, GiveOneLineAndStatusTwo) {
    const BadSource& c = GetParam();
    QTemporaryDir directory;
    // $DIR becomes the temporary directory, so "$DIR" alone names a directory that exists and
    // "$DIR/missing.json" a file that does not.
    const QString path = c.path != nullptr ? QString(c.path).replace("$DIR", directory.path())
                                           : writeFile(directory, "scenario.json", c.content);
    const DevhostRun run = runDevhost({"--print", path});
    EXPECT_EQ(run.exitCode, 2) << c.name;
    EXPECT_EQ(run.output, "") << c.name;
    // Standard error must be exactly one line: the program name, the path as given and the reason.
    // Output must be empty.
    EXPECT_EQ(run.errors.toStdString(), ("devhost: " + path + ": " + c.error + "\n").toStdString())
        << c.name;
}

// JSON positions are 1-based. In {"player": {"streams": [{"kind": 1}]}} column 34 is the `1`, and
// in the unknown-field case column 23 is the start of "red", so each column points at the
// offending value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevhostBadSources,
    testing::Values(BadSource{"missing", {}, "$DIR/missing.json", "no such file"},
                    BadSource{
                        "directory", {}, "$DIR", "is a directory, not a scenario or media file"},
                    BadSource{"broken JSON", "{ oops", nullptr,
                              "not JSON: unterminated object at line 1, column 4"},
                    BadSource{"wrong type", R"({"player": {"streams": [{"kind": 1}]}})", nullptr,
                              "player.streams[0].kind (line 1, column 34): expected a string"},
                    BadSource{"unknown field", R"({"player": {"colour": "red"}})", nullptr,
                              "player.colour (line 1, column 23): unknown field"}));

// German captions with the sample's values. Inside the audio format value, "Tag" becomes "Kennung"
// in printed output, unlike in --json.
TEST(DevhostProgram, ShowsThePluginsTextsInAnInstalledLanguage) {
    const DevhostRun run = runDevhost({"--print", "--lang", "de", FILEINFO_SAMPLE_SCENARIO});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output.toStdString(),
              "Videoausgabe: Devhost Video Output\n"
              "Videodecoder: MPEG-4 part 2\n"
              "Videoformat: XviD Mpeg-4 Video\n"
              "Audioausgabe: Devhost Audio Output\n"
              "Audiodecoder: MP3 (MPEG audio layer 3)\n"
              "Audioformat: MPEG-1 Layer-3 Audio (mp3) (Kennung 85)\n");

    // A language the plug-in has no translation for: its own texts, and the
    // reason said once.
    const DevhostRun unknown = runDevhost({"--print", "--lang", "xx", FILEINFO_SAMPLE_SCENARIO});
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.output.startsWith("Video Render: ")) << unknown.output.toStdString();
    // A missing translation still exits 0 with the untranslated texts, and exactly one line on
    // standard error gives the language and where it was looked for.
    EXPECT_EQ(unknown.errorLines(), 1) << unknown.errors.toStdString();
    EXPECT_TRUE(
        unknown.errors.startsWith("devhost: the plug-in has no 'xx' translation (looked for "))
        << unknown.errors.toStdString();
}
