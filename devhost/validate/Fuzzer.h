#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devhost/player/Scenario.h"
#include "devhost/validate/ScenarioRun.h"

namespace devhost {

// The seed of case `index` of a fuzzing run from `runSeed`: a run's cases
// are the same every time its seed is given again.
std::uint64_t fuzzCaseSeed(std::uint64_t runSeed, int index);

// A random case from `seed`: the player's state (renderer and decoder names,
// hostile ones among them, streams with any type flags, FourCCs and tags,
// BasicPlayback given or not) and up to twelve steps (the three messages,
// with changes to what the player answers, closing the window, a message
// during the close, the creator letting go). The same seed gives the same
// case.
Scenario fuzzScenario(std::uint64_t seed);

// How a case failed, without where: its first problem, its step left out,
// so that a smaller case that fails at another step fails the same way.
std::string failureSignature(const ScenarioResult& result);

// The smallest case found that still fails as `failing` does: fewer steps,
// fewer streams, no changes to the player, shorter texts, each kept only
// while `failsTheSameWay` says the case still fails that way. At most
// `attempts` cases are tried.
Scenario shrinkScenario(const Scenario& failing,
                        const std::function<bool(const Scenario&)>& failsTheSameWay,
                        int attempts = 300);

}  // namespace devhost
