#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "devhost/player/Scenario.h"

namespace devhost {

class HostSession;

// What one scenario's run found: a line for each problem, each naming the
// step it was found at ("step 2 \"Playback.Stopped\": videoRender: expected
// \"a\", got \"b\""), none when it passed.
struct ScenarioResult {
    QString name;
    QString path;
    std::vector<std::string> problems;
    double seconds = 0;
    // The host was asked to stop part-way: the result says nothing.
    bool interrupted = false;
    // The last lines of the case's trace, its step markers among them: what
    // a report shows of a case that crashed, hung or failed.
    std::vector<std::string> traceTail;
    // The seed of a fuzzed case, 0 for any other.
    std::uint64_t seed = 0;
    // The case's whole trace, when a trace is asked for of a case run in a
    // child process.
    QByteArray trace;

    bool passed() const { return problems.empty(); }
};

// How a case is run.
struct RunRules {
    // The host gives up its own reference on the player once the plug-in
    // holds its handles: a call through a pointer kept past its handle then
    // lands on a tombstone.
    bool strict = false;
};

// Runs `scenario` in a fresh session with a fresh plug-in object from
// `library`: takes its steps, checks each expectation after the step was
// delivered and the event loop has run, and watches the plug-in's contract
// throughout. `attach`, when given, is called with the session before it
// starts (the trace attaches there). Each problem is one line, named by the
// part of the run it was found in; the same line is not said twice.
ScenarioResult runScenario(const Scenario& scenario, const std::string& library,
                           const std::function<void(HostSession&)>& attach = nullptr,
                           RunRules rules = RunRules());

// The three messages the player publishes.
bool isPlaybackMessage(const QString& topic);

}  // namespace devhost
