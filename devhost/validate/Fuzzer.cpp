/*
 * Generates random cases from a seed and shrinks a failing one. fuzzCaseSeed spreads a run seed
 * over case indices; fuzzScenario draws a player state and 1 to 12 steps from one mt19937_64
 * seeded with it. All draws come from that one engine in a fixed order, so adding, removing or
 * reordering a draw changes every case a seed produces. failureSignature reduces a result to its
 * first problem without the step. shrinkScenario then removes steps, streams, changes and names
 * for as long as the caller's predicate still says the case fails the same way.
 */
#include "devhost/validate/Fuzzer.h"

#include <random>
#include <vector>

namespace devhost {

namespace {

const char* const kTopics[] = {"Playback.Playing.New", "Playback.Stopped", "Playback.Closed"};

// Texts a player may answer, the hostile among them.
const std::vector<std::string>& texts() {
    // One static pool serves every draw; pick indexes it uniformly, so each of its eight texts is
    // equally likely. The adjacent literals are split so that a hex escape cannot swallow the
    // letter after it; they join into one text.
    static const std::vector<std::string> pool = {
        "",
        "Fuzz Output",
        "\xc3\x9c"
        "n"
        "\xc3\xaf"
        "c"
        "\xc3\xb6"
        "d"
        "\xc3\xa9",
        "line\nbreak",
        std::string(300, 'w'),
        "<b>markup</b>",
        "\xff\xfe not UTF-8",
        std::string("nul\0inside", 10),
    };
    return pool;
}

template <typename T>
const T& pick(std::mt19937_64& random, const std::vector<T>& from) {
    // The distribution's range is inclusive, so 0 to size-1 covers each element once; every pool
    // passed in this file is non-empty.
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

bool chance(std::mt19937_64& random, double probability) {
    return std::bernoulli_distribution(probability)(random);
}

std::vector<PlayerStream> randomStreams(std::mt19937_64& random) {
    static const std::vector<std::uint32_t> flags = {0x11, 0x21, 0x10, 0x20, 0x01, 0x31, 0x00};
    static const std::vector<std::string> fourCCs = {"XVID", "H264", "", "xvid", "RLE ", "DX50"};
    static const std::vector<std::uint32_t> tags = {85, 1, 0, 65621, 57005, 255};
    std::vector<PlayerStream> streams;
    // Counts run from 0 to 4, so a player with no streams comes up about one time in five.
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < count; ++i) {
        PlayerStream stream;
        // Ids come from only ten values, so ids often repeat within one player: with four streams,
        // about half the time.
        stream.id = std::uniform_int_distribution<std::uint64_t>(0, 9)(random);
        stream.typeFlags = pick(random, flags);
        stream.fourCC = pick(random, fourCCs);
        stream.formatTag = pick(random, tags);
        stream.decoderName = pick(random, texts());
        streams.push_back(std::move(stream));
    }
    return streams;
}

// Removes, one at a time, each element of `items` that the case still fails
// the same way without.
template <typename Items>
bool dropEach(Items& items, const std::function<bool()>& stillFails, int& attempts) {
    bool dropped = false;
    // Walks from the last element back, so an erase never shifts an element still to be visited;
    // `i-- > 0` tests before decrementing and ends after index 0.
    for (std::size_t i = items.size(); i-- > 0 && attempts > 0;) {
        // A copy is kept so it can go back at the same index if the case no longer fails without
        // it.
        auto removed = items[i];
        items.erase(items.begin() + static_cast<long>(i));
        // Each trial costs one attempt whether or not the removal is kept.
        --attempts;
        if (stillFails()) {
            dropped = true;
        } else {
            items.insert(items.begin() + static_cast<long>(i), std::move(removed));
        }
    }
    return dropped;
}

}  // namespace

std::uint64_t fuzzCaseSeed(std::uint64_t runSeed, int index) {
    // SplitMix64 of the pair: neighbouring seeds give unrelated cases.
    std::uint64_t z = runSeed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(index) + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Scenario fuzzScenario(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    Scenario scenario;
    scenario.player.videoRendererName = pick(random, texts());
    scenario.player.audioRendererName = pick(random, texts());
    // BasicPlayback is missing in about one case in ten.
    scenario.player.basicPlayback = !chance(random, 0.1);
    scenario.player.streams = randomStreams(random);
    const int steps = std::uniform_int_distribution<int>(1, 12)(random);
    // ReleaseCreator is drawn at most once per case; after that, rolls that would have chosen it
    // fall through to a publish.
    bool creatorGone = false;
    for (int i = 0; i < steps; ++i) {
        const double roll = std::uniform_real_distribution<double>(0, 1)(random);
        ScenarioMessage step;
        // The roll splits step kinds: below 0.12 a close (12%); from 0.12 to 0.18 a creator
        // release while the creator is still held (6%); otherwise a publish. A quarter of closes
        // carry a message sent during the close.
        if (roll < 0.12) {
            step.action = ScenarioMessage::CloseWindow;
            if (chance(random, 0.25)) {
                step.then = kTopics[std::uniform_int_distribution<int>(0, 2)(random)];
            }
        } else if (roll < 0.18 && !creatorGone) {
            step.action = ScenarioMessage::ReleaseCreator;
            creatorGone = true;
        } else {
            step.topic = kTopics[std::uniform_int_distribution<int>(0, 2)(random)];
            if (chance(random, 0.3)) {
                step.change.streams = randomStreams(random);
            }
            if (chance(random, 0.15)) {
                step.change.videoRendererName = pick(random, texts());
            }
            if (chance(random, 0.05)) {
                // The value is drawn at random, so a change may set BasicPlayback to the value it
                // already had.
                step.change.basicPlayback = chance(random, 0.5);
            }
        }
        scenario.messages.push_back(std::move(step));
    }
    return scenario;
}

std::string failureSignature(const ScenarioResult& result) {
    // An empty signature stands for a passing result.
    if (result.problems.empty()) {
        return std::string();
    }
    const std::string& first = result.problems.front();
    // "crashed (SIGSEGV) at step 3 ...", "no answer in 10 s at step 3 ..."
    for (const char* kind : {"crashed (", "no answer in "}) {
        // rfind(kind, 0) == 0 tests for a prefix: "crashed (SIGSEGV) at step 3 ..." becomes
        // "crashed (SIGSEGV)"; with no " at " the whole line is kept.
        if (first.rfind(kind, 0) == 0) {
            return first.substr(0, first.find(" at "));
        }
    }
    // "step 3 \"Playback.Stopped\": what", "construction: what", "end: what"
    const bool step = first.rfind("step ", 0) == 0;
    // A step line is cut after its quoted label, so "step 3 \"Playback.Stopped\": the window is
    // not shown" gives "the window is not shown". A line with no separator is kept whole.
    const std::size_t separator = first.find(step ? "\": " : ": ");
    return separator == std::string::npos ? first : first.substr(separator + (step ? 3 : 2));
}

Scenario shrinkScenario(const Scenario& failing,
                        const std::function<bool(const Scenario&)>& failsTheSameWay, int attempts) {
    Scenario best = failing;
    // Runs the predicate on `best`, which dropEach and tryChange change in place.
    const std::function<bool()> stillFails = [&] { return failsTheSameWay(best); };
    // Applies one change to `best` and keeps it if the case still fails; otherwise it restores the
    // saved copy. With the budget spent, it returns false without trying.
    const auto tryChange = [&](auto change) {
        if (attempts <= 0) {
            return false;
        }
        const Scenario before = best;
        change(best);
        --attempts;
        if (stillFails()) {
            return true;
        }
        best = before;
        return false;
    };
    bool progress = true;
    // Whole passes repeat while any change was kept, since one removal can make another possible;
    // the shared budget bounds the total number of trials.
    while (progress && attempts > 0) {
        progress = false;
        progress |= dropEach(best.messages, stillFails, attempts);
        progress |= dropEach(best.player.streams, stillFails, attempts);
        for (std::size_t i = 0; i < best.messages.size(); ++i) {
            ScenarioMessage& step = best.messages[i];
            if (step.change.streams || step.change.videoRendererName ||
                step.change.audioRendererName || step.change.basicPlayback) {
                progress |= tryChange([i](Scenario& s) { s.messages[i].change = PlayerChange(); });
            }
            // Indexes `best` again rather than using `step`, because a rejected tryChange assigns
            // a copy back to `best`, which may replace the storage `step` refers to.
            if (!best.messages[i].then.isEmpty()) {
                progress |= tryChange([i](Scenario& s) { s.messages[i].then.clear(); });
            }
        }
        // Names are cleared outright, not shortened step by step.
        if (!best.player.videoRendererName.empty()) {
            progress |= tryChange([](Scenario& s) { s.player.videoRendererName.clear(); });
        }
        if (!best.player.audioRendererName.empty()) {
            progress |= tryChange([](Scenario& s) { s.player.audioRendererName.clear(); });
        }
    }
    return best;
}

}  // namespace devhost
