/*
 * Finds what the host plays: an empty path picks the built-in sample, read whole from the
 * program's resources into memory, while any other path is opened once as a file; the bytes then
 * go to loadPlayerSource.
 */
#include "devhost/session/HostSource.h"

#include <QFile>
#include <QFileInfo>

#include "devhost/player/PlayerSource.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

namespace {

// A media file where the build can play media, a scenario otherwise.
const char* const kBuiltInSample = ":/samples/sample";

}  // namespace

std::optional<SourceBytes> openHostSource(const QString& path, QString& error) {
    if (!path.isEmpty()) {
        return SourceBytes::open(path, "scenario or media file", error);
    }
    QFile sample(kBuiltInSample);
    if (!sample.open(QIODevice::ReadOnly)) {
        error = "is missing from this build";
        return std::nullopt;
    }
    return SourceBytes::inMemory(sample.readAll());
}

std::optional<Scenario> loadHostSource(const QString& path, QString& error) {
    std::optional<Scenario> scenario;
    const std::optional<SourceBytes> source = openHostSource(path, error);
    if (source) {
        scenario = loadPlayerSource(*source, path, error);
    }
    // Either failure, open or parse, gets the source's name in front, as in "the built-in sample:
    // is missing from this build".
    if (!scenario) {
        error = (path.isEmpty() ? QString("the built-in sample") : path) + ": " + error;
    }
    return scenario;
}

QString hostSourceName(const QString& path) {
    return path.isEmpty() ? QString("the built-in sample") : QFileInfo(path).fileName();
}

}  // namespace devhost
