#pragma once

#include <optional>

#include <QString>

#include "devhost/player/Scenario.h"

namespace devhost {

// What the host plays: the source named on the command line, or, with none,
// the built-in sample, read from the program's resources in memory. Nothing
// with `error` set to one line naming the source and the problem.
std::optional<Scenario> loadHostSource(const QString& path, QString& error);

// How the source is named to a person.
QString hostSourceName(const QString& path);

}  // namespace devhost
