// The plug-in query over a context holding 10 to 10,000 live plug-ins, each
// with a record of three interface names; only the last one offers what is
// asked for, so every record is filtered. Time per query should grow in
// proportion to the number of plug-ins.

#include <benchmark/benchmark.h>

#include "bench/PluginPopulation.h"
#include "framework/PluginFilters.h"

namespace {

void QueryLivePlugins(benchmark::State& state) {
    benchsupport::PluginPopulation population(static_cast<int>(state.range(0)));
    const Quarn::PluginContext::PluginInterfaceFilter filter(Quarn::String("bench.Wanted"));
    const Quarn::PluginContext::SimplePluginInfoSelector selector;
    for (auto _ : state) {
        Quarn::Plugin* found = nullptr;
        if (population.context.queryPlugin(&found, filter, selector, false) != 0) {
            state.SkipWithError("the wanted plug-in was not found");
            break;
        }
        found->release();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(QueryLivePlugins)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
