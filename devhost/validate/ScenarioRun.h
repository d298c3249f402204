#pragma once

#include <functional>
#include <string>
#include <vector>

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

    bool passed() const { return problems.empty(); }
};

// Runs `scenario` in a fresh session with a fresh plug-in object from
// `library`: takes its steps, checks each expectation after the step was
// delivered and the event loop has run, and watches the plug-in's contract
// throughout. `attach`, when given, is called with the session before it
// starts (the trace attaches there).
ScenarioResult runScenario(const Scenario& scenario, const std::string& library,
                           const std::function<void(HostSession&)>& attach = nullptr);

}  // namespace devhost
