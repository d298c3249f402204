/*
 * Turns a source path into a scenario. An empty path reads the built-in sample from the program's
 * resources and parses its bytes in memory; any other path goes to loadPlayerSource(). On failure,
 * the source's name is put in front of the reason.
 */
#include "devhost/HostSource.h"

#include <QFile>
#include <QFileInfo>

#include "devhost/player/PlayerSource.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

namespace {

// A media file where the build can play media, a scenario otherwise.
const char* const kBuiltInSample = ":/samples/sample";

}  // namespace

std::optional<Scenario> loadHostSource(const QString& path, QString& error) {
    std::optional<Scenario> scenario;
    if (path.isEmpty()) {
        QFile sample(kBuiltInSample);
        if (!sample.open(QIODevice::ReadOnly)) {
            error = "the built-in sample is missing from this build";
            return std::nullopt;
        }
        scenario = loadPlayerSource(SourceBytes::inMemory(sample.readAll()), QString(), error);
    } else {
        scenario = loadPlayerSource(path, error);
    }
    if (!scenario) {
        error = (path.isEmpty() ? QString("the built-in sample") : path) + ": " + error;
    }
    return scenario;
}

QString hostSourceName(const QString& path) {
    return path.isEmpty() ? QString("the built-in sample") : QFileInfo(path).fileName();
}

}  // namespace devhost
