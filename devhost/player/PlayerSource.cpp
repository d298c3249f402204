/*
 * Loads what the player plays. A source taken for a scenario goes to Scenario. In builds with
 * FFmpeg, anything else is probed as media and becomes a scenario holding the probed streams and
 * one publishing message. Without FFmpeg, every source counts as a scenario.
 */
#include "devhost/player/PlayerSource.h"

#include "devhost/player/SourceBytes.h"

#ifdef FILEINFO_WITH_FFMPEG
#include "devhost/player/MediaProbe.h"
#endif

namespace devhost {

bool isScenarioSource(const SourceBytes& source) {
    return !canPlayMedia() || Scenario::looksLikeScenario(source);
}

bool canPlayMedia() {
#ifdef FILEINFO_WITH_FFMPEG
    return true;
#else
    return false;
#endif
}

std::optional<Scenario> loadPlayerSource(const QString& path, QString& error) {
    const std::optional<SourceBytes> source =
        SourceBytes::open(path, "scenario or media file", error);
    if (!source) {
        return std::nullopt;
    }
    return loadPlayerSource(*source, path, error);
}

std::optional<Scenario> loadPlayerSource(const SourceBytes& source, const QString& name,
                                         QString& error) {
    // A source that cannot be read says so at once, whatever it would have
    // been taken for.
    if (!source.read(0, 1, error)) {
        return std::nullopt;
    }
    if (isScenarioSource(source)) {
        return Scenario::fromSource(source, error);
    }
#ifdef FILEINFO_WITH_FFMPEG
    std::optional<PlayerModel> model = MediaProbe::probe(source, name, error);
    if (!model) {
        return std::nullopt;
    }
    // The probed model becomes the scenario's player, with "Playback.Playing.New" as its only
    // message. `fromMedia` marks the scenario as built from media.
    Scenario scenario;
    scenario.player = std::move(*model);
    scenario.messages.push_back(ScenarioMessage::publishing("Playback.Playing.New"));
    scenario.fromMedia = true;
    return scenario;
#else
    // Not reached in this build, since isScenarioSource is always true without media support.
    static_cast<void>(name);
    return std::nullopt;
#endif
}

}  // namespace devhost
