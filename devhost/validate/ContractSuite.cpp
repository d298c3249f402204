/*
 * Builds the fixed list of host-owned cases that contractSuite returns. Each case starts from
 * ordinaryPlayer's answers and is assembled by makeCase, which pairs a PlayerModel with a list of
 * steps; publish and action are the two ways a step is made. The cases come in a fixed order: each
 * topic alone, the six orders of the three topics, a long repetition, window and creator actions,
 * then players changed to lack BasicPlayback, lack streams, hold many streams or carry hostile
 * names.
 */
#include "devhost/validate/ContractSuite.h"

#include <algorithm>
#include <string>
#include <utility>

namespace devhost {

namespace {

// The cases below index this array directly, so reordering it changes which message each case
// sends.
const char* const kTopics[] = {"Playback.Playing.New", "Playback.Stopped", "Playback.Closed"};

// What the player answers unless a case says otherwise: one stream of each
// kind, as a plain file would have.
PlayerModel ordinaryPlayer() {
    PlayerModel player;
    player.videoRendererName = "Suite Video Output";
    player.audioRendererName = "Suite Audio Output";
    player.streams = {{1, 0x11, "XVID", 0, "MPEG-4 part 2"},
                      {2, 0x21, "", 85, "MP3 (MPEG audio layer 3)"}};
    return player;
}

// The "suite/" prefix is added here, so callers give only the rest: "alone/Playback.Stopped"
// becomes "suite/alone/Playback.Stopped".
ValidationCase makeCase(const std::string& name, PlayerModel player,
                        std::vector<ScenarioMessage> steps) {
    ValidationCase made;
    made.name = QString::fromStdString("suite/" + name);
    Scenario scenario;
    scenario.player = std::move(player);
    scenario.messages = std::move(steps);
    made.scenario = std::move(scenario);
    return made;
}

ScenarioMessage publish(const char* topic) {
    return ScenarioMessage::publishing(topic);
}

// `then` defaults to an empty QString; only message-during-close passes a topic in it.
ScenarioMessage action(ScenarioMessage::Action kind, const QString& then = QString()) {
    ScenarioMessage step;
    step.action = kind;
    step.then = then;
    return step;
}

// The last word of a topic, for a case's name.
std::string shortName(const char* topic) {
    const std::string text(topic);
    // For "Playback.Playing.New" the last dot gives "New"; a topic with no dot gives npos + 1,
    // which wraps to 0 and returns the whole text.
    return text.substr(text.rfind('.') + 1);
}

}  // namespace

std::vector<ValidationCase> contractSuite() {
    std::vector<ValidationCase> cases;
    for (const char* topic : kTopics) {
        cases.push_back(
            makeCase("alone/" + std::string(topic), ordinaryPlayer(), {publish(topic)}));
    }
    // next_permutation walks {0,1,2} in lexicographic order and returns false after {2,1,0}, so
    // the do-while yields all six orders, starting with the sorted one.
    std::vector<int> order = {0, 1, 2};
    do {
        std::string name = "order";
        std::vector<ScenarioMessage> steps;
        for (const int i : order) {
            // The first word follows "/" and later ones "-": the order {1,0,2} is named
            // "order/Stopped-New-Closed".
            name += (name == "order" ? "/" : "-") + shortName(kTopics[i]);
            steps.push_back(publish(kTopics[i]));
        }
        cases.push_back(makeCase(name, ordinaryPlayer(), steps));
    } while (std::next_permutation(order.begin(), order.end()));

    std::vector<ScenarioMessage> repeated;
    // i % 3 cycles through the three topics, so 100 steps give 34 Playing.New and 33 of each other
    // topic.
    for (int i = 0; i < 100; ++i) {
        repeated.push_back(publish(kTopics[i % 3]));
    }
    cases.push_back(makeCase("repeated-100", ordinaryPlayer(), repeated));

    cases.push_back(
        makeCase("close-and-reopen", ordinaryPlayer(),
                 {publish(kTopics[0]), action(ScenarioMessage::CloseWindow), publish(kTopics[0]),
                  action(ScenarioMessage::CloseWindow), publish(kTopics[1])}));
    cases.push_back(makeCase("creator-lets-go-first", ordinaryPlayer(),
                             {action(ScenarioMessage::ReleaseCreator), publish(kTopics[0]),
                              publish(kTopics[1]), action(ScenarioMessage::CloseWindow)}));
    // The close step carries Playback.Stopped as its `then`: the message sent during the window's
    // close.
    cases.push_back(makeCase("message-during-close", ordinaryPlayer(),
                             {publish(kTopics[0]), action(ScenarioMessage::CloseWindow, kTopics[1]),
                              publish(kTopics[2])}));

    PlayerModel noBasic = ordinaryPlayer();
    noBasic.basicPlayback = false;
    cases.push_back(
        makeCase("no-basic-playback", noBasic, {publish(kTopics[0]), publish(kTopics[1])}));

    PlayerModel noStreams = ordinaryPlayer();
    noStreams.streams.clear();
    cases.push_back(makeCase("no-streams", noStreams, {publish(kTopics[0]), publish(kTopics[2])}));

    PlayerModel many = ordinaryPlayer();
    many.streams.clear();
    // Odd ids get one type-flag value and even ids the other, so the 10,000 streams alternate
    // between the two values ordinaryPlayer's streams use.
    for (std::uint64_t id = 1; id <= 10000; ++id) {
        many.streams.push_back({id, id % 2 != 0 ? 0x11u : 0x21u, "H264", 255, "decoder"});
    }
    cases.push_back(makeCase("streams-10000", many, {publish(kTopics[0])}));

    // The explicit length keeps the embedded NUL, at which a C-string constructor would stop.
    const std::pair<const char*, std::string> names[] = {
        {"empty", std::string()},
        {"one-megabyte", std::string(1024 * 1024, 'n')},
        {"control-characters", std::string("a\nb\rc\td\x1b[2Je\0f", 13)},
        {"not-utf-8", std::string("caf\xe9 \xff\xfe \xc3(")},
    };
    for (const auto& [label, text] : names) {
        PlayerModel hostile = ordinaryPlayer();
        hostile.videoRendererName = text;
        hostile.audioRendererName = text;
        // A stream's fourCC is replaced only where it had one, so the stream with an empty fourCC
        // keeps it empty.
        for (PlayerStream& stream : hostile.streams) {
            stream.decoderName = text;
            if (!stream.fourCC.empty()) {
                stream.fourCC = text;
            }
        }
        cases.push_back(makeCase(std::string("names/") + label, hostile,
                                 {publish(kTopics[0]), publish(kTopics[1])}));
    }
    return cases;
}

}  // namespace devhost
