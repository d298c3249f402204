#pragma once

#include <vector>

#include <QByteArray>

#include "devhost/validate/ScenarioRun.h"

namespace devhost {

// The results as one JSON object for scripts: every case with its name,
// file, status ("passed" or "failed"), its lines, its time, its seed (for a
// fuzzed case) and, for a case that failed, the last lines of its trace;
// then the counts and the run's seed.
QByteArray jsonReport(const std::vector<ScenarioResult>& results, std::uint64_t fuzzSeed,
                      bool fuzzed);

}  // namespace devhost
