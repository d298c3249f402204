#pragma once

#include <cstdint>

#include <QString>

#include "framework/StreamTypeFilter.h"

// What the host tells of each stream of its player, in the player window
// and in the JSON output, from the stream's type flags.

namespace devhost {

inline bool isVideoStream(std::uint32_t flags) {
    return (flags & Quarn::StreamTypeVideo) != 0;
}

inline bool isAudioStream(std::uint32_t flags) {
    return (flags & Quarn::StreamTypeAudio) != 0;
}

// "video", "audio", "video+audio" (flags with both bits) or "other".
inline QString streamKind(std::uint32_t flags) {
    if (isVideoStream(flags)) {
        return isAudioStream(flags) ? "video+audio" : "video";
    }
    return isAudioStream(flags) ? "audio" : "other";
}

}  // namespace devhost
