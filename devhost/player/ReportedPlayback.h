#pragma once

#include <cstdint>

#include "host/PlaybackInterfaces.h"

namespace devhost {

class PlayerPlugin;

// The player's PlaybackServices and BasicPlayback as it hands them out while
// someone listens to the host's calls: each call is answered by the player
// itself, then reported with its answer. A player nobody watches hands out
// its own interfaces, so the reporting costs nothing on its answers.
class ReportedPlayback : public Vantrel::PlaybackServices, public Vantrel::BasicPlayback {
public:
    explicit ReportedPlayback(PlayerPlugin& player) : player(player) {}
    ReportedPlayback(const ReportedPlayback&) = delete;
    ReportedPlayback& operator=(const ReportedPlayback&) = delete;

    std::int64_t getValue64() override;

    std::int32_t getStreams(Quarn::StreamTypeFilter* filter,
                            Quarn::List<std::uint64_t>* out) override;
    std::int32_t getVideoFourCC(std::uint64_t stream, Quarn::String* out) override;
    std::uint32_t getAudioFormatTag(std::uint64_t stream) override;
    std::int32_t getVideoRendererName(Quarn::String* out) override;
    std::int32_t getVideoDecoderName(std::uint64_t stream, Quarn::String* out) override;
    std::int32_t getAudioRendererName(Quarn::String* out) override;
    std::int32_t getAudioDecoderName(std::uint64_t stream, Quarn::String* out) override;

private:
    PlayerPlugin& player;
};

}  // namespace devhost
