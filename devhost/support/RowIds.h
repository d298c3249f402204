#pragma once

#include <array>

namespace devhost {

// Names for the information window's six rows, top to bottom, that do not
// change with the language the window is shown in: scripts and scenario
// expectations name rows by them.
inline constexpr std::array<const char*, 6> kRowIds = {
    "videoRender", "videoDecoder", "videoFormat", "audioRender", "audioDecoder", "audioFormat",
};

}  // namespace devhost
