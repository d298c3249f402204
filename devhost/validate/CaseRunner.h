#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "devhost/player/Scenario.h"
#include "devhost/validate/ScenarioRun.h"

namespace devhost {

// One case of a validation run: a scenario file, read when its turn comes,
// or a case the host made itself (its built-in suite, its fuzzing).
struct ValidationCase {
    QString name;
    QString path;
    std::optional<Scenario> scenario;
    std::uint64_t seed = 0;
};

// How the cases run.
struct RunnerOptions {
    std::string library;
    RunRules rules;
    // Each case in a child process of the host, so that a crash or a hang
    // is that case's failure and the others run on; or all in the host
    // itself (for a debugger).
    bool inProcess = false;
    int jobs = 1;
    int timeoutSeconds = 10;
    // Given each case's whole trace, in the cases' order, when a trace is
    // asked for; the last lines are kept either way.
    std::function<void(const QString& name, const QByteArray& trace)> trace;
    // The in-process run's own trace, attached to each session.
    std::function<void(HostSession&)> attach;
};

// What a case that could not be read says, to end the run with status 2.
struct Unreadable {
    QString path;
    QString why;
};

// Runs each case, `jobs` at a time, and hands each result to `done` in the
// cases' order, however the children finish. A case taking longer than the
// time limit is killed: "no answer in S s at step N ...". A child that dies
// is "crashed (SIGSEGV) at step N ...". Returns false when a stop signal
// ended the run (the children are killed and waited for) or `done` asked to
// stop; `unreadable` is set when a scenario file could not be read.
bool runCases(const std::vector<ValidationCase>& cases, const RunnerOptions& options,
              const std::function<bool(std::size_t index, const ScenarioResult&)>& done,
              std::optional<Unreadable>& unreadable);

// One scenario run as runCases runs a case.
ScenarioResult runOneCase(const Scenario& scenario, const RunnerOptions& options);

}  // namespace devhost
