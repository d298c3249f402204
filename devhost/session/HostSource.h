#pragma once

#include <optional>

#include <QString>

#include "devhost/player/Scenario.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

// The bytes of a source the host plays: the named file, opened once, or
// with an empty name the built-in sample. Nothing with `error` set to the
// problem alone.
std::optional<SourceBytes> openHostSource(const QString& path, QString& error);

// What the host plays: the source named on the command line, or, with none,
// the built-in sample, read from the program's resources in memory. Nothing
// with `error` set to one line naming the source and the problem.
std::optional<Scenario> loadHostSource(const QString& path, QString& error);

// How the source is named to a person.
QString hostSourceName(const QString& path);

}  // namespace devhost
