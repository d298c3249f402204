// The devhost program on hostile command lines, sources, plug-in libraries
// and output targets: each run ends within seconds, in bounded memory, with
// its status and exactly one line on stderr (none when it went well).

#include <filesystem>
#include <fstream>
#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/support/FileName.h"
#include "tests/support/CaseName.h"
#include "tests/support/DevhostRun.h"
#include "tests/support/HostileMedia.h"

using testsupport::caseName;
using testsupport::DevhostLaunch;
using testsupport::DevhostRun;

namespace {

// Far above what a run needs, far below what the unbounded runs took.
constexpr long kMemoryLimitKb = 1024 * 1024;
// Runs the devhost program once per HostileCase, each with a hostile command line, source, plug-in
// library or output target, and checks that it did not hang or end by a signal, its exit status,
// its stderr (a single line starting "devhost: " that holds the expected text, or nothing), its
// stdout and its peak memory. The fixtures live in one temporary folder, built the first time
// fixtures() is called. "$DIR" in arguments and expected errors is replaced by that folder's path,
// and the folder is also each run's working directory. A static FixturesRemover deletes the folder
// at exit. The plain TESTs at the end launch the program themselves, with their own folders, for
// failed writes, scenario validation, a full device and media too large to decode.
constexpr int kTimeoutMs = 20000;

// Shared by makeFixtures, fixtures() and the remover. Null until the first fixtures() call. From
// then on it owns the folder until the remover deletes it at static destruction.
QTemporaryDir* folder = nullptr;

// Needs folder to be set already. An ASSERT here returns only from makeFixtures (or from the
// lambda it sits in). It records a failure for the current case but leaves the rest of the
// fixtures unmade.
void makeFixtures() {
    // sample.avi, read further down, has to exist once this call returns.
    testsupport::writeHostileMedia(folder->path());
    // QFile::copy fails when the destination already exists, so this holds only in a fresh folder.
    // The case "a bare name is the file in this folder" loads this copy by its bare name.
    ASSERT_TRUE(QFile::copy(FILEINFO_NULL_PLUGIN_MODULE, folder->filePath("libnull.so")));
    // As a build still being written leaves it: its segments reach past its end.
    ASSERT_TRUE(QFile::copy(FILEINFO_PLUGIN_PATH, folder->filePath("libwhole.so")));
    // libcut.so, derived from libwhole.so, is what the "a library cut short" case loads.
    // libwhole.so stays whole for the case where the trace file names the plug-in library.
    testsupport::headThenZeros(folder->path(), "libwhole.so", "libcut.so", 4096, 4096);
    // One directory that the --library, --screenshot and --trace-file cases each pass where a file
    // is expected.
    ASSERT_TRUE(QDir(folder->path()).mkdir("folder"));
    // Names from the player that look like markup: an image from a device
    // that never ends, one from the FIFO beside them, a link and a table.
    const auto scenario = [](const char* name, const char* videoRenderer) {
        // A name relative to the fixtures' folder.
        QFile file(QDir(folder->path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes, and so flushes, when it leaves scope at the end of the lambda, before
        // the next file is written.
        file.write(
            QByteArray(R"({"player": {"videoRenderer": )") + videoRenderer +
            R"(, "audioRenderer": "<a href=\"x\">a link</a><table><tr><td>x</td></tr></table>"}})");
    };
    // Both scenario files hold the same link-and-table audio renderer. Only their video renderer
    // differs.
    scenario("image-from-zero.json", R"("<img src=\"/dev/zero\">")");
    scenario("image-from-fifo.json", R"("<img src=\"fifo\">")");
    // Unlike scenario, this lambda takes a full path, built below from at.
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Base for the paths handed to write.
    const QDir at(folder->path());
    // Told from media by its first byte that is not blank, however far in.
    write(at.filePath("blank-first.json"),
          QByteArray(100, ' ') + R"({"player": {"videoRenderer": "after the blanks"}})");
    write(at.filePath("control-characters.json"), R"({"player": {"videoRenderer": "a\rb\nc"}})");
    // Named by bytes: the toolkit's file classes cannot name such a file.
    const auto writeBytesNamed = [](const QByteArray& name, const char* bytes) {
        std::ofstream(name.toStdString()) << bytes;
    };
    // The same name both here and under latin1/ below, so a single file and a folder holding one
    // can both be validated.
    writeBytesNamed(QFile::encodeName(folder->path()) + "/caf\xe9.json",
                    R"({"player": {"videoRenderer": "from a Latin-1 name"}})");
    // Validated as a folder by the "a folder holding a scenario whose name is not UTF-8" case.
    ASSERT_TRUE(at.mkdir("latin1"));
    writeBytesNamed(QFile::encodeName(folder->path()) + "/latin1/caf\xe9.json",
                    R"({"player": {"videoRenderer": "from a Latin-1 name"}})");
    // Rows and a player that make a JSON output larger than a pipe holds.
    QByteArray streams;
    for (int i = 0; i < 3000; ++i) {
        // The first row gets no comma: 3000 rows, 2999 commas.
        streams += (i == 0 ? "" : ",") + QByteArray(R"({"kind": "video", "decoder": "d"})");
    }
    // Read by the "a reader that goes away" case through --json.
    write(at.filePath("many-streams.json"), R"({"player": {"streams": [)" + streams + "]}}");
    // An AVI that says AVRn (Avid's M-JPEG) in its headers, which the muxer
    // will not write for another codec: the sample's FourCC put in its place.
    QFile sample(at.filePath("sample.avi"));
    // If sample.avi is missing, the AVRn fixture is not written.
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray avi = sample.readAll();
    // left() returns a copy, so avi itself is unchanged. Each FourCC is replaced by one of the
    // same four-byte length, so every size and offset inside the first 4096 bytes still holds.
    const QByteArray headers = avi.left(4096).replace("XVID", "AVRn").replace("xvid", "AVRn");
    // The part after the first 4096 bytes is appended from the unmodified original.
    write(at.filePath("avrn.avi"), headers + avi.mid(4096));
}

// Made on first use: each case runs in a process of its own.
QString fixtures() {
    if (folder == nullptr) {
        // Made inside the system's temporary folder.
        folder = new QTemporaryDir;
        makeFixtures();
    }
    return folder->path();
}

// By bytes: the toolkit's own removal cannot name the Latin-1 files, and
// left the folder behind in the temporary folder after every case.
struct FixturesRemover {
    // Runs once, after every case in the process has finished.
    ~FixturesRemover() {
        if (folder != nullptr) {
            // The error_code overload of remove_all reports failure instead of throwing, so a
            // failed removal at exit is simply ignored.
            std::error_code ignored;
            // Works on the path's local bytes, so std::filesystem also reaches the Latin-1 names.
            std::filesystem::remove_all(QFile::encodeName(folder->path()).toStdString(), ignored);
        }
        // Deleting a null folder does nothing. Otherwise QTemporaryDir's own removal runs next, on
        // a folder already gone.
        delete folder;
    }
} remover;

// For example, module("entry") gives FILEINFO_HOSTILE_MODULES + "/libhostile_entry_module.so".
QString module(const char* kind) {
    return QString(FILEINFO_HOSTILE_MODULES) + "/libhostile_" + kind + "_module.so";
}

// One row of a parameterised suite: what to run and what the test body expects of the run.
struct HostileCase {
    using Adjust = std::function<void(DevhostLaunch&)>;

    // environment and adjust are optional. Most rows give only the first five values.
    HostileCase(const char* name, QStringList arguments, int status, const char* error,
                const char* output, QStringList environment = {}, Adjust adjust = nullptr)
        : name(name),
          arguments(std::move(arguments)),
          status(status),
          error(error),
          output(output),
          environment(std::move(environment)),
          adjust(std::move(adjust)) {}

    // Named in every failure message. It is also passed to caseName when the suites are
    // instantiated.
    const char* name;
    QStringList arguments;  // "$DIR" stands for the fixtures' folder
    // Expected exit code. In these rows, usage and target errors expect 2, failures inside a
    // plug-in library expect 1, and good runs expect 0.
    int status;
    const char* error;   // in the one line on stderr; null: nothing on stderr
    const char* output;  // in stdout; null: nothing on stdout
    // Handed to launch.environment unchanged. kNoDisplay is the list most rows use here.
    QStringList environment;
    Adjust adjust;  // how the program is started, where not as usual
};

// A file name that is not UTF-8, as older disks have them: "café" in Latin-1.
QString latin1Name(const char* stem, const char* suffix) {
    return devhost::decodeFileName(QByteArray(stem) + "caf\xe9" + suffix);
}

// Holds no state. Each case reads its row through GetParam().
class HostileRuns : public testing::TestWithParam<HostileCase> {};

}  // namespace

// One program run per row, with the row's checks applied in order.
TEST_P(HostileRuns, EndInTimeWithTheirStatusAndOneLine) {
    const HostileCase& c = GetParam();
    DevhostLaunch launch;
    // The loop variable is a copy, so replace() edits it and leaves the row's own list untouched
    // for the next case.
    for (QString argument : c.arguments) {
        launch.arguments << argument.replace("$DIR", fixtures());
    }
    // Bare names such as "fifo", "folder", "libnull.so" and "blank-first.json" resolve in the
    // fixtures' folder.
    launch.workingDirectory = fixtures();
    launch.environment = c.environment;
    launch.timeoutMs = kTimeoutMs;
    // Only some rows carry an adjust: a pause while reading, closed descriptors, or a limit on how
    // much of stdout is read.
    if (c.adjust) {
        c.adjust(launch);
    }
    // The launch carries the kTimeoutMs limit that run.hung reports on.
    const DevhostRun run = testsupport::runDevhost(launch);
    // Shown in the test's XML report, for a look at what each run costs.
    RecordProperty("milliseconds", static_cast<int>(run.seconds * 1000));
    RecordProperty("peak_rss_kb", static_cast<int>(run.peakRssKb));

    // An ASSERT, so a hung run skips every check that follows.
    ASSERT_FALSE(run.hung) << c.name << ": still running after " << kTimeoutMs << " ms";
    // A non-zero value means the run ended by a signal. stderr is shown to help explain it.
    ASSERT_EQ(run.killedBy, 0) << c.name << ": " << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, c.status) << c.name << ": " << run.errors.toStdString();
    // A row may expect an error line and output together: "a window no screen holds, printed"
    // exits 0 with a warning on stderr and rows on stdout.
    if (c.error != nullptr) {
        EXPECT_EQ(run.errorLines(), 1) << c.name << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("devhost: ")) << c.name;
        // "$DIR" in the expected text is replaced just as it is in the arguments, so messages that
        // name a fixture match its full path.
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.error).replace("$DIR", fixtures())))
            << c.name << ": " << run.errors.toStdString();
    } else {
        // Compared as std::string so that a failure shows any unexpected text in full.
        EXPECT_EQ(run.errors.toStdString(), "") << c.name;
    }
    if (c.output != nullptr) {
        // A substring match, so rows name only the part of stdout they depend on.
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.output)))
            << c.name << ": " << run.output.toStdString();
    } else {
        EXPECT_EQ(run.output.toStdString(), "") << c.name;
    }
    // kMemoryLimitKb is 1024 × 1024 kB, which is 1 GiB of peak resident memory.
    EXPECT_LT(run.peakRssKb, kMemoryLimitKb) << c.name;
}

// Rows that use this list show that --help, -h, --help-all and --version still exit 0 without a
// display, while no arguments at all exits 2 with "there is no display".
const QStringList kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostileRuns,
    testing::Values(
        HostileCase{"help without a display", {"--help"}, 0, nullptr, "Usage:", kNoDisplay},
        HostileCase{"short help without a display", {"-h"}, 0, nullptr, "--screenshot", kNoDisplay},
        HostileCase{"all the help without a display",
                    {"--help-all"},
                    0,
                    nullptr,
                    "QT_QPA_PLATFORM",
                    kNoDisplay},
        HostileCase{"version without a display", {"--version"}, 0, nullptr, "devhost ", kNoDisplay},
        HostileCase{"the help names both kinds of source and the default library",
                    {"--help"},
                    0,
                    nullptr,
                    "A media file or a scenario file"},
        HostileCase{"window without a display", {}, 2, "there is no display", nullptr, kNoDisplay},
        HostileCase{"unknown option", {"--colour"}, 2, "Unknown option 'colour'", nullptr},
        HostileCase{"missing value",
                    {"--print", "--library"},
                    2,
                    "Missing value after '--library'",
                    nullptr},
        HostileCase{
            "value for a flag", {"--print=x"}, 2, "Unexpected value after '--print'", nullptr},
        HostileCase{"two outputs on stdout",
                    {"--print", "--json"},
                    2,
                    "--print and --json cannot be used together",
                    nullptr},
        HostileCase{"two sources", {"--print", "a.avi", "b.avi"}, 2, "one source at most", nullptr},
        HostileCase{"watching with an output",
                    {"--json", "--watch"},
                    2,
                    "--watch reloads the plug-in in the window",
                    nullptr},
        HostileCase{"watching while validating",
                    {"--validate", "a.json", "--watch"},
                    2,
                    "--watch reloads the plug-in in the window",
                    nullptr},
        HostileCase{
            "empty library", {"--print", "--library="}, 2, "--library needs a value", nullptr},
        HostileCase{
            "newline in an option", {"--pr\nint"}, 2, "Unknown option 'pr\\u000aint'", nullptr},
        HostileCase{"newline in the source",
                    {"--print", "$DIR/a\nb.avi"},
                    2,
                    "$DIR/a\\u000ab.avi: no such file",
                    nullptr},
        HostileCase{"newline in the library",
                    {"--print", "--library", "$DIR/a\nb.so"},
                    1,
                    "'$DIR/a\\u000ab.so' does not exist",
                    nullptr},
        HostileCase{"newline in the screenshot",
                    {"--screenshot", "$DIR/no\nfolder/a.png"},
                    2,
                    "$DIR/no\\u000afolder/a.png': its folder does not exist",
                    nullptr},
        HostileCase{"a folder in the language",
                    {"--print", "--lang", "../../de"},
                    2,
                    "--lang '../../de' is not a language code",
                    nullptr},
        HostileCase{"newline in the language",
                    {"--print", "--lang", "d\ne"},
                    2,
                    "--lang 'd\\u000ae' is not a language code",
                    nullptr}),
    caseName<HostileCase>);

// Sources under --print. "file:fifo" and "pipe:0" are plain files in the folder: the expected rows
// show media was read from them, not from the FIFO or from stdin. The same header-cut file appears
// twice, once read straight through and once with the run held up part-way, and both expect the
// same refusal.
INSTANTIATE_TEST_SUITE_P(
    Sources, HostileRuns,
    testing::Values(
        HostileCase{"a file named like a URL to a FIFO beside it",
                    {"--print", "file:fifo"},
                    0,
                    nullptr,
                    "Video Format: XviD Mpeg-4 Video"},
        HostileCase{"a file named like the URL of stdin",
                    {"--print", "pipe:0"},
                    0,
                    nullptr,
                    "Audio Decoder: MP2 (MPEG audio layer 2)"},
        HostileCase{"a FIFO", {"--print", "fifo"}, 2, "fifo: is not a regular file", nullptr},
        HostileCase{"a playlist naming a FIFO",
                    {"--print", "fifo.m3u8"},
                    2,
                    "is a playlist or script naming other files",
                    nullptr},
        HostileCase{"a playlist whose variant is itself",
                    {"--print", "self.m3u8"},
                    2,
                    "is a playlist or script naming other files",
                    nullptr},
        HostileCase{"a live playlist without an end",
                    {"--print", "live.m3u8"},
                    2,
                    "is a playlist or script naming other files",
                    nullptr},
        HostileCase{"a playlist without its suffix",
                    {"--print", "playlist.txt"},
                    2,
                    "playlist.txt: ",
                    nullptr},
        HostileCase{"a concatenation script",
                    {"--print", "fifo.ffconcat"},
                    2,
                    "is a playlist or script naming other files",
                    nullptr},
        HostileCase{"part of an AVI header and 256 MB of zeros",
                    {"--print", "header-cut-zeros.avi"},
                    2,
                    "header-cut-zeros.avi: was not understood within the first 32 MiB",
                    nullptr},
        HostileCase{"an AVI header and 256 MB of zeros",
                    {"--print", "zeros-256m.avi"},
                    0,
                    nullptr,
                    "Video Format: XviD Mpeg-4 Video"},
        HostileCase{"an AVI header and 2 GB of zeros",
                    {"--print", "zeros-2g.avi"},
                    0,
                    nullptr,
                    "Video Format: XviD Mpeg-4 Video"},
        HostileCase{"an MPEG-TS start and 256 MB of zeros",
                    {"--print", "zeros-256m.ts"},
                    0,
                    nullptr,
                    "Video Decoder: MPEG-4 part 2"},
        HostileCase{"a renderer name that is an image from /dev/zero",
                    {"--print", "image-from-zero.json"},
                    0,
                    nullptr,
                    "Video Render: <img src=\"/dev/zero\">\n"},
        HostileCase{"a renderer name that is an image from a FIFO",
                    {"--print", "image-from-fifo.json"},
                    0,
                    nullptr,
                    "Video Render: <img src=\"fifo\">\n"},
        HostileCase{"a renderer name that is a link and a table",
                    {"--print", "image-from-fifo.json"},
                    0,
                    nullptr,
                    "Audio Render: <a href=\"x\">a link</a><table><tr><td>x</td></tr></table>\n"},
        HostileCase{"a scenario after a hundred blank bytes",
                    {"--print", "blank-first.json"},
                    0,
                    nullptr,
                    "Video Render: after the blanks\n"},
        HostileCase{"values with a carriage return and a newline",
                    {"--print", "control-characters.json"},
                    0,
                    nullptr,
                    "Video Render: a\\u000db\\u000ac\nVideo Decoder: "},
        HostileCase{"a file name that is not UTF-8",
                    {"--print", latin1Name("", ".json")},
                    0,
                    nullptr,
                    "Video Render: from a Latin-1 name\n"},
        HostileCase{"a missing file whose name is not UTF-8",
                    {"--print", latin1Name("missing-", ".avi")},
                    2,
                    "missing-caf\\xe9.avi: no such file",
                    nullptr},
        HostileCase{"an AVI whose FourCC is AVRn",
                    {"--print", "avrn.avi"},
                    0,
                    nullptr,
                    "Video Format: Avid M-JPEG Video\n"},
        HostileCase{"part of an AVI header and 256 MB of zeros, the host held up 6 s as it reads",
                    {"--print", "header-cut-zeros.avi"},
                    2,
                    "header-cut-zeros.avi: was not understood within the first 32 MiB",
                    nullptr,
                    {},
                    [](DevhostLaunch& launch) {
                        // Held for 6000 ms once 8 × 1024 × 1024 = 8388608 bytes have been read.
                        // The same 32 MiB refusal is still expected, well inside the 20 s timeout.
                        launch.pauseAfterReadBytes = 8 * 1024 * 1024;
                        launch.pauseForMs = 6000;
                    }},
        HostileCase{"MP2 in MPEG-TS",
                    {"--print", "sample.ts"},
                    0,
                    nullptr,
                    "Audio Format: MPEG-1 Layer-2 Audio (mp2) (Tag 80)\n"}),
    caseName<HostileCase>);

// Plug-in libraries under test. Each exception, a bad entry point, or a library that is cut short,
// a directory, a FIFO or a device ends with status 1 and one line naming the cause. "release that
// throws" expects a "{" on stdout, so the JSON written before release is kept. The "huge" rows
// exit 0 with one warning line. "libc.so.6" expects "does not exist", so a bare name is looked for
// only in the working directory.
INSTANTIATE_TEST_SUITE_P(
    Libraries, HostileRuns,
    testing::Values(
        HostileCase{"an entry point that throws",
                    {"--print", "--library", module("entry")},
                    1,
                    "exception from _getPlugin: the entry point gives up",
                    nullptr},
        HostileCase{"queryInterface that throws",
                    {"--print", "--library", module("query")},
                    1,
                    "exception from queryInterface: no interfaces today",
                    nullptr},
        HostileCase{"getWidget that throws",
                    {"--print", "--library", module("widget")},
                    1,
                    "exception from getWidget: no window either",
                    nullptr},
        HostileCase{"release that throws",
                    {"--json", "--library", module("release")},
                    1,
                    "exception from release: will not go quietly",
                    "{"},
        HostileCase{"painting that throws",
                    {"--screenshot", "$DIR/p.png", "--library", module("paint")},
                    1,
                    "exception from one of its event handlers or queued slots: cannot paint",
                    nullptr},
        HostileCase{"a slot the hub invokes that throws",
                    {"--print", "--library", module("slot")},
                    1,
                    "exception from a slot the hub invoked: cannot follow",
                    nullptr},
        HostileCase{"a queued slot that throws",
                    {"--print", "--library", module("queued_slot")},
                    1,
                    "exception from one of its event handlers or queued slots: cannot follow",
                    nullptr},
        HostileCase{"an entry point that makes its own record",
                    {"--print", "--library", module("recursion")},
                    1,
                    "inside their own making, more than 8 deep",
                    nullptr},
        HostileCase{"an entry point exported as data",
                    {"--print", "--library", module("data_entry")},
                    1,
                    "its _getPlugin is not code",
                    nullptr},
        HostileCase{"an entry point without extern C",
                    {"--print", "--library", module("cpp_entry")},
                    1,
                    "exports _getPlugin only under its C++ name "
                    "_Z10_getPluginPN5Quarn13PluginContextEPPNS_6PluginE: declare it extern \"C\"",
                    nullptr},
        HostileCase{"an entry point without extern C in a namespace",
                    {"--print", "--library", module("namespaced_entry")},
                    1,
                    "exports _getPlugin only under its C++ name "
                    "_ZN7hostile10_getPluginEPN5Quarn13PluginContextEPPNS0_6PluginE: declare it "
                    "extern \"C\"",
                    nullptr},
        HostileCase{"a library cut short",
                    {"--print", "--library", "libcut.so"},
                    1,
                    "'libcut.so' is cut short",
                    nullptr},
        HostileCase{"a bare name is the file in this folder",
                    {"--print", "--library", "libnull.so"},
                    1,
                    "_getPlugin of 'libnull.so' made no plug-in",
                    nullptr},
        HostileCase{"a bare name is never searched for",
                    {"--print", "--library", "libc.so.6"},
                    1,
                    "'libc.so.6' does not exist",
                    nullptr},
        HostileCase{
            "a FIFO", {"--print", "--library", "fifo"}, 1, "'fifo' is not a regular file", nullptr},
        HostileCase{"a directory",
                    {"--print", "--library", "folder"},
                    1,
                    "'folder' is a directory",
                    nullptr},
        HostileCase{"a device",
                    {"--print", "--library", "/dev/zero"},
                    1,
                    "'/dev/zero' is not a regular file",
                    nullptr},
        HostileCase{"an entry point that copes when its own making is refused",
                    {"--print", "--library", module("recursion_copes")},
                    1,
                    "inside their own making, more than 8 deep",
                    nullptr},
        HostileCase{"a window no screen holds, printed",
                    {"--print", "--library", module("huge")},
                    0,
                    "the plug-in's window asks for 100000 x 100000 pixels; the host keeps it to "
                    "4096 x 4096",
                    "hostile::ThrowingListener\n"},
        HostileCase{"a window no screen holds, pictured",
                    {"--screenshot", "$DIR/huge.png", "--library", module("huge")},
                    0,
                    "asks for 100000 x 100000 pixels",
                    nullptr},
        HostileCase{"a slot that prints, with stdout closed",
                    {"--screenshot", "$DIR/prints.png", "--library", module("prints")},
                    0,
                    nullptr,
                    nullptr,
                    {},
                    [](DevhostLaunch& launch) { launch.closedDescriptors = {1}; }}),
    caseName<HostileCase>);

// The standard descriptors: a closed stdout under --print gives status 2 and the error text for a
// bad descriptor, while a closed stdin still prints rows. With the reader stopping after 10 bytes
// of the large JSON, a "{" has reached it and the run reports a broken pipe with status 2.
INSTANTIATE_TEST_SUITE_P(
    Standard, HostileRuns,
    testing::Values(HostileCase{"rows to a closed stdout",
                                {"--print"},
                                2,
                                "cannot write the rows to stdout: Bad file descriptor",
                                nullptr,
                                {},
                                [](DevhostLaunch& launch) { launch.closedDescriptors = {1}; }},
                    HostileCase{"rows with stdin closed",
                                {"--print"},
                                0,
                                nullptr,
                                "Video Render: Devhost Video Output",
                                {},
                                [](DevhostLaunch& launch) { launch.closedDescriptors = {0}; }},
                    HostileCase{"a reader that goes away",
                                {"--json", "many-streams.json"},
                                2,
                                "cannot write the rows to stdout: Broken pipe",
                                "{",
                                {},
                                [](DevhostLaunch& launch) { launch.stdoutReadLimit = 10; }}),
    caseName<HostileCase>);

// An output that is also an input is refused with status 2 before anything runs.
// "./blank-first.json" is caught against "blank-first.json", so the match is not on spelling.
// $DIR/new.xml does not exist yet, and it is still caught when named as both the report and the
// trace.
INSTANTIATE_TEST_SUITE_P(
    OutputsThatNameInputs, HostileRuns,
    testing::Values(
        HostileCase{"the trace as the scenario",
                    {"--print", "blank-first.json", "--trace-file", "blank-first.json"},
                    2,
                    "the trace file 'blank-first.json' is the input 'blank-first.json'",
                    nullptr},
        HostileCase{"the trace as a scenario being validated",
                    {"--validate", "blank-first.json", "--trace-file", "blank-first.json"},
                    2,
                    "the trace file 'blank-first.json' is the input",
                    nullptr},
        HostileCase{"the report as a scenario being validated",
                    {"--validate", "blank-first.json", "--junit", "./blank-first.json"},
                    2,
                    "the report './blank-first.json' is the input",
                    nullptr},
        HostileCase{"the trace as the plug-in library",
                    {"--print", "--library", "libwhole.so", "--trace-file", "libwhole.so"},
                    2,
                    "is the plug-in library 'libwhole.so'",
                    nullptr},
        HostileCase{"the report as the trace",
                    {"--validate", "blank-first.json", "--junit", "$DIR/new.xml", "--trace-file",
                     "$DIR/new.xml"},
                    2,
                    "the trace file and the report are the same file",
                    nullptr}),
    caseName<HostileCase>);

// --validate: /proc/self/pagemap is refused as too large for a scenario, and a FIFO as not a
// regular file. A scenario with a Latin-1 name passes both when named directly and when found in a
// folder, and its PASS line shows the name escaped.
INSTANTIATE_TEST_SUITE_P(
    Validation, HostileRuns,
    testing::Values(
        HostileCase{"a file that claims no size and holds gigabytes",
                    {"--validate", "/proc/self/pagemap"},
                    2,
                    "/proc/self/pagemap: is larger than a scenario may be",
                    nullptr},
        HostileCase{"a FIFO", {"--validate", "fifo"}, 2, "fifo: is not a regular file", nullptr},
        HostileCase{"a scenario after a hundred blank bytes",
                    {"--validate", "blank-first.json"},
                    0,
                    nullptr,
                    "PASS blank-first\n1 passed, 0 failed\n"},
        HostileCase{"a scenario whose name is not UTF-8",
                    {"--validate", latin1Name("", ".json")},
                    0,
                    nullptr,
                    "PASS caf\\xe9\n1 passed, 0 failed\n"},
        HostileCase{"a folder holding a scenario whose name is not UTF-8",
                    {"--validate", "latin1"},
                    0,
                    nullptr,
                    "PASS caf\\xe9\n1 passed, 0 failed\n"}),
    caseName<HostileCase>);

// Screenshot targets: special files, a directory and names with no picture suffix give status 2. A
// .bmp target exits 0 with nothing on either stream.
INSTANTIATE_TEST_SUITE_P(
    Screenshots, HostileRuns,
    testing::Values(
        HostileCase{
            "a FIFO", {"--screenshot", "fifo"}, 2, "'fifo': is not a regular file", nullptr},
        HostileCase{"a full device",
                    {"--screenshot", "/dev/full"},
                    2,
                    "'/dev/full': is not a regular file",
                    nullptr},
        HostileCase{
            "a directory", {"--screenshot", "folder"}, 2, "'folder': is a directory", nullptr},
        HostileCase{"a suffix that names no picture format",
                    {"--screenshot", "window.xyz"},
                    2,
                    "'window.xyz': its suffix names no picture format",
                    nullptr},
        HostileCase{"no suffix",
                    {"--screenshot", "window"},
                    2,
                    "'window': its suffix names no picture format",
                    nullptr},
        HostileCase{"a picture format other than PNG",
                    {"--screenshot", "$DIR/window.bmp"},
                    0,
                    nullptr,
                    nullptr}),
    caseName<HostileCase>);

// Trace targets. An empty value is refused just like a missing one. "no name" checks only that its
// line names --trace-file.
INSTANTIATE_TEST_SUITE_P(
    TraceFiles, HostileRuns,
    testing::Values(HostileCase{"a FIFO",
                                {"--print", "--trace-file", "fifo"},
                                2,
                                "cannot write the trace to 'fifo': is not a regular file",
                                nullptr},
                    HostileCase{"a full device",
                                {"--print", "--trace-file", "/dev/full"},
                                2,
                                "'/dev/full': is not a regular file",
                                nullptr},
                    HostileCase{"a directory",
                                {"--print", "--trace-file", "folder"},
                                2,
                                "'folder': is a directory",
                                nullptr},
                    HostileCase{"a missing folder",
                                {"--print", "--trace-file", "$DIR/none/trace.txt"},
                                2,
                                "'$DIR/none/trace.txt': its folder does not exist",
                                nullptr},
                    HostileCase{"an empty name",
                                {"--print", "--trace-file", ""},
                                2,
                                "--trace-file needs a value",
                                nullptr},
                    HostileCase{"no name", {"--print", "--trace-file"}, 2, "--trace-file", nullptr},
                    HostileCase{"both stderr and a file",
                                {"--print", "--trace", "--trace-file", "$DIR/trace.txt"},
                                2,
                                "--trace and --trace-file cannot be used together",
                                nullptr}),
    caseName<HostileCase>);

// A write that fails half-way, as on a full disk or past a file-size limit
// (whose signal would end the process by default): one line, status 2, no
// part of a picture or a trace left behind, a picture that was there before
// left whole, and nothing left in the temporary folder.
TEST(HostileOutputs, AFailedWriteLeavesNothing) {
    // One output option, the file it writes, and the word the error message uses for it.
    struct Target {
        const char* option;
        const char* file;
        const char* what;
        bool before;  // a file of that name was there before
    };
    // A new screenshot, a screenshot over an existing file, and a new trace.
    for (const Target& target : {Target{"--screenshot", "window.png", "screenshot", false},
                                 Target{"--screenshot", "window.png", "screenshot", true},
                                 Target{"--trace-file", "trace.txt", "trace", false}}) {
        // A fresh folder for each target, so the listings at the end see only what this run left
        // behind.
        QTemporaryDir directory;
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(QDir(directory.path()).mkdir("tmp"));
        const QString file = directory.filePath(target.file);
        if (target.before) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the picture before");
        }
        DevhostLaunch launch;
        launch.arguments = QStringList{"--print", target.option, file};
        // The program's temporary files go to tmp, which the last check expects to be empty.
        launch.environment = QStringList{"TMPDIR=" + directory.filePath("tmp")};
        // Limits the size of the files the program writes, so the screenshot or trace write fails
        // part-way. The old file was written by this process, before the launch, so the limit does
        // not apply to it.
        launch.fileSizeLimit = 100;
        launch.timeoutMs = kTimeoutMs;
        const DevhostRun run = testsupport::runDevhost(launch);
        ASSERT_FALSE(run.hung) << target.what;
        EXPECT_EQ(run.killedBy, 0) << target.what;
        EXPECT_EQ(run.exitCode, 2) << target.what << ": " << run.errors.toStdString();
        // For the trace this is "devhost: cannot write the trace to '<folder>/trace.txt': File too
        // large\n", ending in exactly one newline.
        EXPECT_EQ(run.errors.toStdString(), ("devhost: cannot write the " + QString(target.what) +
                                             " to '" + file + "': File too large\n")
                                                .toStdString());
        QFile left(file);
        // The existing file must still hold its 18 bytes: the failed write replaced nothing.
        if (target.before) {
            ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << target.what;
            EXPECT_EQ(left.readAll().toStdString(), "the picture before");
        } else {
            EXPECT_FALSE(left.exists()) << target.what;
        }
        // Lists the folder sorted by name. Only "tmp", plus "window.png" when it existed before,
        // may remain: no partial output and no stray temporary file beside it.
        EXPECT_EQ(QDir(directory.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  target.before ? "tmp window.png" : "tmp")
            << target.what;
        // Nothing may be left in the TMPDIR the program was given.
        EXPECT_EQ(QDir(directory.filePath("tmp"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  "")
            << target.what;
    }
}

// Scenarios are read and run one at a time: many names of a scenario as
// large as one may be take the memory of one.
TEST(HostileValidation, HoldsOneScenarioAtATime) {
    // 61 names of a file of about 16 MiB. Holding them all at once would take about 1 GiB, while
    // the limit below allows under 700 MiB.
    QTemporaryDir directory;
    QFile large(directory.filePath("large.json"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // A stream the plug-in does not list, whose decoder name fills the file:
    // each scenario held takes its 16 MiB.
    large.write(R"({"player": {"streams": [{"flags": 0, "decoder": ")" +
                QByteArray(16 * 1024 * 1024 - 64, 'x') + R"("}]}})");
    large.close();
    DevhostLaunch launch;
    // The same path 61 times. --validate is put in front after the loop so that it is the first
    // argument.
    for (int i = 0; i < 61; ++i) {
        launch.arguments << large.fileName();
    }
    launch.arguments.prepend("--validate");
    // Six times kTimeoutMs, for reading and checking 61 large scenarios.
    launch.timeoutMs = 120000;
    const DevhostRun run = testsupport::runDevhost(launch);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The summary counts every name, repeats included.
    EXPECT_TRUE(run.output.endsWith("61 passed, 0 failed\n")) << run.output.toStdString();
    // Holding all 61 took 1.1 GB; one at a time takes about 100 MB, and up
    // to 425 MB under AddressSanitizer, which keeps freed memory a while.
    EXPECT_LT(run.peakRssKb, 700 * 1024);
}

// A scenario that cannot be read is bad input where it stands: those before
// it have run and said so, none after it runs.
TEST(HostileValidation, AScenarioThatCannotBeReadEndsTheRunWhereItStands) {
    // A fresh folder. The run below is given full paths, so it needs no working directory here.
    QTemporaryDir directory;
    // Uses EXPECT rather than ASSERT because the lambda returns a value, and gtest's ASSERT needs
    // a void function.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(directory.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString good = write("good.json", R"({"player": {}})");
    const QString bad = write("bad.json", R"({"player": {"streams": 7}})");
    // Order good, bad, good: only the first good file's PASS is expected, and the third file never
    // runs.
    const DevhostRun run = testsupport::runDevhost({"--validate", good, bad, good});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output.toStdString(), "PASS good\n");
    EXPECT_EQ(run.errorLines(), 1) << run.errors.toStdString();
    // The message names the file, the JSON path with its line and column, then what was expected.
    EXPECT_TRUE(run.errors.contains("bad.json: player.streams (line 1, column 24): expected"))
        << run.errors.toStdString();
}

// Rows written to a full device: one line and status 2, not silence.
TEST(HostileOutputs, RowsThatCannotBeWritten) {
    // Both ways of writing rows must report the failure rather than exit quietly.
    for (const char* option : {"--print", "--json"}) {
        DevhostLaunch launch;
        launch.arguments = QStringList{option};
        // Writes to /dev/full fail with ENOSPC, whose message ends the expected line.
        launch.outputFile = "/dev/full";
        launch.timeoutMs = kTimeoutMs;
        const DevhostRun run = testsupport::runDevhost(launch);
        ASSERT_FALSE(run.hung) << option;
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_EQ(run.errors.toStdString(),
                  "devhost: cannot write the rows to stdout: No space left on device\n")
            << option;
    }
}

// Sources whose pictures and reference frames would take gigabytes, or
// whose sound is at an absurd rate: `--print` refuses them with one line,
// having read their headers only. Finding the streams decoded pictures
// before: a few frames of 4096 x 4096 at 4:4:4 took 0.8 GB.
TEST(HostileMediaPrinted, WhatWouldTakeGigabytesIsRefusedInLittleMemory) {
    using devhost::MediaRecipe;
    // Name for messages, file name, how the media is made, and the part of the error line to find.
    struct Case {
        const char* name;
        const char* file;
        MediaRecipe recipe;
        const char* error;
    };
    const Case cases[] = {
        Case{"4096x4096 pictures at 4:4:4 and 10 bits with 16 reference frames",
             "huge-references.mkv", devhost::hugeReferencesRecipe(0.2),
             "MiB for its decoded pictures (4096x4096 pictures, 4:4:4 at 10 bits, 16 reference "
             "frames), more than the 512 MiB the host allows"},
        Case{"sound at 1 Hz", "1hz.wav", devhost::oneHertzRecipe(20000.0),
             "has sound at 1 Hz, outside the 1000 to 768000 Hz the host plays"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        std::string written;
        // On failure, written holds text that is shown with the failed assertion.
        ASSERT_TRUE(devhost::writeMedia(folder.filePath(c.file).toStdString(), c.recipe, written))
            << written;
        DevhostLaunch launch;
        launch.arguments = QStringList{"--print", folder.filePath(c.file)};
        launch.timeoutMs = kTimeoutMs;
        // Uses no fixtures folder, so only the file's full path tells the program where to look.
        const DevhostRun run = testsupport::runDevhost(launch);
        ASSERT_FALSE(run.hung) << c.name;
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.errors.toStdString();
        EXPECT_EQ(run.errorLines(), 1) << c.name << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.error)) << c.name << ": " << run.errors.toStdString();
        // A refused source prints no rows at all.
        EXPECT_EQ(run.output.toStdString(), "") << c.name;
        // 400 MiB, under half of kMemoryLimitKb: refusing after the headers alone keeps the run
        // small.
        EXPECT_LT(run.peakRssKb, 400 * 1024) << c.name;
    }
}
