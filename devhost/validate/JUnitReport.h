#pragma once

#include <vector>

#include <QByteArray>

#include "devhost/validate/ScenarioRun.h"

namespace devhost {

// The results as a JUnit XML report, as CI systems read it: one test suite,
// one test case per scenario, a failure holding its problem lines.
QByteArray junitReport(const std::vector<ScenarioResult>& results);

}  // namespace devhost
