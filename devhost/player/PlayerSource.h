#pragma once

#include <optional>

#include <QString>

#include "devhost/player/Scenario.h"

namespace devhost {

class SourceBytes;

// What the host plays: a scenario file, or a media file that becomes a
// scenario of its own (the probed streams, then "Playback.Playing.New").
// The two are told apart by content: a file whose first non-blank byte opens
// a JSON object or array is a scenario; anything else is media. The file is
// opened once and read only through that descriptor.
std::optional<Scenario> loadPlayerSource(const QString& path, QString& error);

// The same for bytes the host already holds; `name` is a hint for media
// formats known by their suffix.
std::optional<Scenario> loadPlayerSource(const SourceBytes& source, const QString& name,
                                         QString& error);

// Whether the host takes `source` for a scenario rather than for media.
bool isScenarioSource(const SourceBytes& source);

// Whether this build can play media files.
bool canPlayMedia();

}  // namespace devhost
