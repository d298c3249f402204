// Reading a scenario whose player lists 100,000 streams: the reader should
// take time in proportion to the file, most of it in the JSON parser.

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include "devhost/player/Scenario.h"

namespace {

QByteArray scenarioWithStreams(int count) {
    QByteArray json = R"({"player": {"videoRenderer": "V", "audioRenderer": "A", "streams": [)";
    for (int i = 0; i < count; ++i) {
        json += i % 2 == 0 ? R"({"kind": "video", "fourCC": "XVID", "decoder": "MPEG-4 part 2"},)"
                           : R"({"id": 7, "flags": 33, "formatTag": 85, "decoder": "MP3"},)";
    }
    json.chop(1);
    json += "]}}";
    return json;
}

void ReadStreams(benchmark::State& state) {
    const QByteArray json = scenarioWithStreams(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QString error;
        const auto scenario = devhost::Scenario::fromJson(json, error);
        if (!scenario ||
            scenario->player.streams.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the scenario was not read");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ReadStreams)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
