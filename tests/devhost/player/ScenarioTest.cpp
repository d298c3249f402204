/*
 * Checks that Scenario::fromJson reads a player model and an ordered list of messages, filling in
 * a default message and stream ids where none are given. Every bad input is rejected with one
 * exact error naming the field's path and, in most cases, its line and column. fromFile is checked
 * for the way it names files it cannot read. toJson is checked to write a scenario that fromJson
 * reads back to the very same JSON.
 */
#include "devhost/player/Scenario.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using devhost::Scenario;

TEST(Scenario, ReadsThePlayerAndTheMessagesInOrder) {
    QString error;
    // The first stream gives its id, and the second gives none. The third gives only raw flags,
    // with an id of 2^53, the largest the parser accepts.
    const auto scenario = Scenario::fromJson(R"({
        "player": {
            "videoRenderer": "VR", "audioRenderer": "AR",
            "streams": [
                {"id": 7, "kind": "video", "fourCC": "XVID", "decoder": "vd"},
                {"kind": "audio", "formatTag": 65621, "decoder": "ad"},
                {"id": 9007199254740992, "flags": 49}
            ]
        },
        "messages": [
            "Playback.Playing.New",
            {"topic": "Playback.Stopped", "player": {"streams": [], "basicPlayback": false}}
        ]
    })",
                                             error);
    ASSERT_TRUE(scenario) << error.toStdString();
    EXPECT_EQ(scenario->player.videoRendererName, "VR");
    EXPECT_EQ(scenario->player.audioRendererName, "AR");
    ASSERT_EQ(scenario->player.streams.size(), 3u);
    const auto& streams = scenario->player.streams;
    EXPECT_EQ(streams[0].id, 7u);
    // A "kind" of "video" becomes typeFlags 0x11, and "audio" becomes 0x21 below, while given
    // "flags" (49) are kept as written.
    EXPECT_EQ(streams[0].typeFlags, 0x11u);
    EXPECT_EQ(streams[0].fourCC, "XVID");
    EXPECT_EQ(streams[0].decoderName, "vd");
    EXPECT_EQ(streams[1].id, 2u);  // its position, counted from 1
    EXPECT_EQ(streams[1].typeFlags, 0x21u);
    EXPECT_EQ(streams[1].formatTag, 65621u);
    EXPECT_EQ(streams[2].id, 9007199254740992u);
    EXPECT_EQ(streams[2].typeFlags, 49u);

    ASSERT_EQ(scenario->messages.size(), 2u);
    // A bare string in "messages" is taken as that message's topic.
    EXPECT_EQ(scenario->messages[0].topic, "Playback.Playing.New");
    EXPECT_EQ(scenario->messages[1].topic, "Playback.Stopped");

    // applyTo works on a copy so the scenario's player stays as read. The second message sets only
    // streams (to empty) and basicPlayback.
    devhost::PlayerModel model = scenario->player;
    scenario->messages[1].change.applyTo(model);
    EXPECT_TRUE(model.streams.empty());
    EXPECT_FALSE(model.basicPlayback);
    EXPECT_EQ(model.videoRendererName, "VR") << "fields a message does not name stay";
}

TEST(Scenario, KeepsANulInsideAName) {
    QString error;
    const auto scenario =
        Scenario::fromJson(R"({"player": {"videoRenderer": "abc\u0000def"}})", error);
    ASSERT_TRUE(scenario) << error.toStdString();
    // The length is passed explicitly; without it the string would stop at the NUL and the check
    // would pass on "abc".
    EXPECT_EQ(scenario->player.videoRendererName, std::string("abc\0def", 7));
}

TEST(Scenario, WithoutMessagesPlaybackStarts) {
    QString error;
    // A missing "messages" field gives one default Playing.New message, but an explicit empty
    // array gives none.
    const auto scenario = Scenario::fromJson("{}", error);
    ASSERT_TRUE(scenario);
    ASSERT_EQ(scenario->messages.size(), 1u);
    EXPECT_EQ(scenario->messages[0].topic, "Playback.Playing.New");
    EXPECT_TRUE(Scenario::fromJson(R"({"messages": []})", error)->messages.empty());
}

struct BadScenario {
    const char* json;
    const char* error;
};

class ScenarioErrors : public testing::TestWithParam<BadScenario> {};

// The whole error text is compared, so its path, position and wording are all held fixed.
TEST_P(ScenarioErrors, NameTheProblemAndWhereItIs) {
    QString error;
    EXPECT_FALSE(Scenario::fromJson(GetParam().json, error)) << GetParam().json;
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

// The column points at the offending value. In {"player": {"videoRenderer": 3}} the 3 is character
// 30. A key holding a newline is reported without a position.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioErrors,
    testing::Values(
        BadScenario{"", "not JSON: illegal value at line 1, column 1"},
        BadScenario{"{\"player\": ", "not JSON: unterminated object at line 1, column 12"},
        BadScenario{"[1, 2]", "top level (line 1, column 1): expected an object"},
        BadScenario{R"({"plyer": {}})", "plyer (line 1, column 11): unknown field"},
        // Found by fuzzing: a field name starting with NUL once gave an empty
        // error; control characters are now shown escaped.
        BadScenario{R"({"\u0000bad\u0001": 1})",
                    "\\u0000bad\\u0001 (line 1, column 21): unknown field"},
        BadScenario{R"({"player": {"\nx": 1}})", "player.\\u000ax: unknown field"},
        BadScenario{R"({"player": []})", "player (line 1, column 12): expected an object"},
        BadScenario{R"({"player": {"videoRenderer": 3}})",
                    "player.videoRenderer (line 1, column 30): expected a string"},
        BadScenario{R"({"player": {"basicPlayback": "no"}})",
                    "player.basicPlayback (line 1, column 30): expected true or false"},
        BadScenario{R"({"player": {"streams": {}}})",
                    "player.streams (line 1, column 24): expected an array"},
        BadScenario{R"({"player": {"streams": [{"id": 1}]}})",
                    "player.streams[0] (line 1, column 25): needs \"kind\" or \"flags\""},
        BadScenario{R"({"player": {"streams": [{"kind": "subtitle"}]}})",
                    "player.streams[0].kind (line 1, column 34): expected \"video\" or \"audio\""},
        BadScenario{R"({"player": {"streams": [{"kind": "audio", "formatTag": -1}]}})",
                    "player.streams[0].formatTag (line 1, column 56): expected a whole number from "
                    "0 to 4294967295"},
        BadScenario{R"({"player": {"streams": [{"kind": "audio", "formatTag": 1.5}]}})",
                    "player.streams[0].formatTag (line 1, column 56): expected a whole number from "
                    "0 to 4294967295"},
        BadScenario{R"({"player": {"streams": [{"flags": 4294967296}]}})",
                    "player.streams[0].flags (line 1, column 35): expected a whole number from 0 "
                    "to 4294967295"},
        BadScenario{R"({"player": {"streams": [{"kind": "video", "codec": "x"}]}})",
                    "player.streams[0].codec (line 1, column 52): unknown field"},
        BadScenario{R"({"messages": "Playback.Stopped"})",
                    "messages (line 1, column 14): expected an array"},
        BadScenario{R"({"messages": [3]})", "messages[0] (line 1, column 15): expected an object"},
        BadScenario{R"({"messages": [""]})", "messages[0] (line 1, column 15): the topic is empty"},
        BadScenario{R"({"messages": [{"player": {}}]})",
                    "messages[0] (line 1, column 15): needs a \"topic\""},
        BadScenario{
            R"({"messages": [{"topic": "T", "player": {"streams": [{"id": "1"}]}}]})",
            "messages[0].player.streams[0].id (line 1, column 60): expected a whole number from 0 "
            "to "
            "9007199254740992"}));

// Each kind of unreadable path gets its own message. A directory is named as "not a scenario file"
// here, while the media-playing run says "scenario or media file".
TEST(Scenario, FilesThatCannotBeReadAreNamedForWhatTheyAre) {
    QTemporaryDir directory;
    QString error;
    EXPECT_FALSE(Scenario::fromFile(directory.filePath("missing.json"), error));
    EXPECT_EQ(error, "no such file");
    EXPECT_FALSE(Scenario::fromFile(directory.path(), error));
    EXPECT_EQ(error, "is a directory, not a scenario file");
    EXPECT_FALSE(Scenario::fromFile("/dev/zero", error));
    EXPECT_EQ(error, "is not a regular file");

    QFile good(directory.filePath("good.json"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(R"({"player": {"videoRenderer": "VR"}})");
    good.close();
    const auto scenario = Scenario::fromFile(good.fileName(), error);
    ASSERT_TRUE(scenario) << error.toStdString();
    EXPECT_EQ(scenario->player.videoRendererName, "VR");
}

// What the validator saves of a failing case reads back as the same case:
// texts that are not UTF-8 or hold a NUL, a close's message, declared topics,
// expectations.
TEST(ScenarioFile, WrittenOutItReadsBackTheSame) {
    devhost::Scenario scenario;
    // The six bytes hold a lone 0xE9, which is not valid UTF-8, and a NUL. Both must survive being
    // written out and read back.
    scenario.player.videoRendererName = std::string("caf\xe9\0z", 6);
    scenario.player.audioRendererName = "plain";
    scenario.player.basicPlayback = false;
    scenario.player.streams = {{7, 0x11, "XV\xffID", 0, "dec"}, {9, 0x31, "", 85, ""}};
    scenario.topics = QStringList{"Own.Topic"};
    devhost::ScenarioMessage publish = devhost::ScenarioMessage::publishing("Playback.Stopped");
    // Streams are set, even though empty, so the message clears the player's streams rather than
    // leaving them alone.
    publish.change.streams = std::vector<devhost::PlayerStream>{};
    publish.change.videoRendererName = "\x01\x02";
    devhost::WidgetCheck table;
    table.address = "/0/1";
    table.textMatches = "^a.*";
    table.rowCount = 2;
    table.cells = {{1, 0, "cell"}};
    table.checked = "partly";
    table.value = -3;
    publish.expect = devhost::Expectation{{{0, "VR"}}, false, QString("Title"), {table}};
    devhost::ScenarioMessage close;
    // Only a closeWindow step may carry "then", as the last test checks; the release step has
    // none.
    close.action = devhost::ScenarioMessage::CloseWindow;
    close.then = "Playback.Closed";
    devhost::ScenarioMessage release;
    release.action = devhost::ScenarioMessage::ReleaseCreator;
    scenario.messages = {devhost::ScenarioMessage::publishing("Own.Topic"), publish, close,
                         release};

    const QByteArray written = scenario.toJson();
    QString error;
    const std::optional<devhost::Scenario> read = devhost::Scenario::fromJson(written, error);
    ASSERT_TRUE(read) << error.toStdString() << "\n" << written.toStdString();
    EXPECT_EQ(read->player.videoRendererName, scenario.player.videoRendererName);
    EXPECT_EQ(read->player.streams.at(0).fourCC, "XV\xffID");
    EXPECT_EQ(read->messages.at(2).then, "Playback.Closed");
    EXPECT_EQ(read->topics, scenario.topics);
    // Writing the result again and comparing it with the first output shows that nothing was lost
    // or reordered. The field checks above pick out the texts that are hardest to carry through.
    EXPECT_EQ(read->toJson().toStdString(), written.toStdString());
}

TEST(ScenarioFile, ThenGoesWithACloseOnly) {
    QString error;
    EXPECT_FALSE(devhost::Scenario::fromJson(
        R"({"messages": [{"action": "releaseCreator", "then": "Playback.Stopped"}]})", error));
    // Column 52 is the opening quote of "then"'s value.
    EXPECT_EQ(error.toStdString(),
              "messages[0].then (line 1, column 52): only a closeWindow step has one");
}
