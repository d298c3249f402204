#include "devhost/player/PlayerSource.h"

#include "devhost/player/SourceBytes.h"

#ifdef FILEINFO_WITH_FFMPEG
#include "devhost/player/MediaProbe.h"
#endif

namespace devhost {

namespace {

bool looksLikeJson(const QByteArray& start) {
    int i = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < start.size() &&
           (start[i] == ' ' || start[i] == '\t' || start[i] == '\r' || start[i] == '\n')) {
        ++i;
    }
    return i < start.size() && (start[i] == '{' || start[i] == '[');
}

}  // namespace

bool isScenarioSource(const SourceBytes& source) {
    QString ignored;
    const std::optional<QByteArray> start = source.read(0, 64, ignored);
    return !canPlayMedia() || (start && looksLikeJson(*start));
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
    const std::optional<QByteArray> start = source.read(0, 64, error);
    if (!start) {
        return std::nullopt;
    }
    if (looksLikeJson(*start) || !canPlayMedia()) {
        if (source.size() > Scenario::kLargestFile) {
            error =
                QString("is larger than a scenario may be (%1 bytes)").arg(Scenario::kLargestFile);
            return std::nullopt;
        }
        const std::optional<QByteArray> json = source.read(0, source.size(), error);
        return json ? Scenario::fromJson(*json, error) : std::nullopt;
    }
#ifdef FILEINFO_WITH_FFMPEG
    std::optional<PlayerModel> model = MediaProbe::probe(source, name, error);
    if (!model) {
        return std::nullopt;
    }
    Scenario scenario;
    scenario.player = std::move(*model);
    scenario.messages.push_back(ScenarioMessage::publishing("Playback.Playing.New"));
    scenario.fromMedia = true;
    return scenario;
#else
    static_cast<void>(name);
    return std::nullopt;
#endif
}

}  // namespace devhost
