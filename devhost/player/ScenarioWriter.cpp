// Scenario::toJson: a scenario written as a file that reads back the same.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "devhost/player/Scenario.h"
#include "devhost/support/FileName.h"
#include "devhost/support/RowIds.h"

namespace devhost {

namespace {

// Text that is valid UTF-8 is written as a plain string; any other bytes become the {"base64":
// ...} object that asText decodes back to the same bytes.
QJsonValue textValue(const std::string& bytes) {
    if (isUtf8(QByteArray::fromStdString(bytes))) {
        return QString::fromStdString(bytes);
    }
    return QJsonObject{
        {"base64", QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64())}};
}

QJsonObject streamObject(const PlayerStream& stream) {
    // Identifiers stay below 2^53, so a JSON number holds them exactly.
    QJsonObject object{{"id", static_cast<double>(stream.id)},
                       {"flags", static_cast<double>(stream.typeFlags)}};
    // An empty fourCC, a zero formatTag and an empty decoder are left out, and reading back leaves
    // those fields unset.
    if (!stream.fourCC.empty()) {
        object.insert("fourCC", textValue(stream.fourCC));
    }
    if (stream.formatTag != 0) {
        object.insert("formatTag", static_cast<double>(stream.formatTag));
    }
    if (!stream.decoderName.empty()) {
        object.insert("decoder", textValue(stream.decoderName));
    }
    return object;
}

QJsonArray streamsArray(const std::vector<PlayerStream>& streams) {
    QJsonArray array;
    for (const PlayerStream& stream : streams) {
        array.append(streamObject(stream));
    }
    return array;
}

// Every field of the model is written, so the file's "player" object restates the whole starting
// state rather than a change to it.
QJsonObject playerObject(const PlayerModel& player) {
    return {{"videoRenderer", textValue(player.videoRendererName)},
            {"audioRenderer", textValue(player.audioRendererName)},
            {"basicPlayback", player.basicPlayback},
            {"streams", streamsArray(player.streams)}};
}

// Only the fields the change holds are written, mirroring readPlayer, which sets only the fields
// it finds.
QJsonObject changeObject(const PlayerChange& change) {
    QJsonObject object;
    if (change.videoRendererName) {
        object.insert("videoRenderer", textValue(*change.videoRendererName));
    }
    if (change.audioRendererName) {
        object.insert("audioRenderer", textValue(*change.audioRendererName));
    }
    if (change.basicPlayback) {
        object.insert("basicPlayback", *change.basicPlayback);
    }
    if (change.streams) {
        object.insert("streams", streamsArray(*change.streams));
    }
    return object;
}

QJsonObject expectationObject(const Expectation& expect) {
    QJsonObject object;
    for (const auto& [row, text] : expect.rows) {
        // A row index is turned back into its kRowIds name, the same name readExpectation looked
        // up to find that index.
        object.insert(QLatin1String(kRowIds[static_cast<std::size_t>(row)]), text);
    }
    if (expect.visible) {
        object.insert("visible", *expect.visible);
    }
    if (expect.title) {
        object.insert("title", *expect.title);
    }
    if (!expect.widgets.empty()) {
        QJsonObject widgets;
        for (const WidgetCheck& check : expect.widgets) {
            QJsonObject one;
            // The four optional text checks are written through one table of key and pointer
            // pairs, so each is inserted only when it is set.
            const std::pair<const char*, const std::optional<QString>*> texts[] = {
                {"text", &check.text},
                {"textContains", &check.textContains},
                {"textMatches", &check.textMatches},
                {"checked", &check.checked}};
            for (const auto& [key, text] : texts) {
                if (*text) {
                    one.insert(QLatin1String(key), **text);
                }
            }
            if (check.visible) {
                one.insert("visible", *check.visible);
            }
            if (check.rowCount) {
                one.insert("rowCount", *check.rowCount);
            }
            if (check.value) {
                one.insert("value", *check.value);
            }
            if (!check.cells.empty()) {
                QJsonArray cells;
                for (const auto& [row, column, text] : check.cells) {
                    cells.append(QJsonArray{row, column, text});
                }
                one.insert("cells", cells);
            }
            widgets.insert(check.address, one);
        }
        object.insert("widgets", widgets);
    }
    return object;
}

QJsonValue stepValue(const ScenarioMessage& step) {
    QJsonObject object;
    switch (step.action) {
        case ScenarioMessage::CloseWindow:
            object.insert("action", "closeWindow");
            if (!step.then.isEmpty()) {
                object.insert("then", step.then);
            }
            break;
        case ScenarioMessage::ReleaseCreator:
            object.insert("action", "releaseCreator");
            break;
        case ScenarioMessage::Publish: {
            const QJsonObject change = changeObject(step.change);
            // A publish that changes nothing and checks nothing is written as a bare topic string,
            // which readMessage reads back as the same step.
            if (change.isEmpty() && !step.expect) {
                return step.topic;
            }
            object.insert("topic", step.topic);
            if (!change.isEmpty()) {
                object.insert("player", change);
            }
            break;
        }
    }
    if (step.expect) {
        object.insert("expect", expectationObject(*step.expect));
    }
    return object;
}

}  // namespace

QByteArray Scenario::toJson() const {
    QJsonObject root{{"player", playerObject(player)}};
    if (!topics.isEmpty()) {
        root.insert("topics", QJsonArray::fromStringList(topics));
    }
    QJsonArray steps;
    for (const ScenarioMessage& step : messages) {
        steps.append(stepValue(step));
    }
    // "messages" is always written, even when empty, because a missing key would read back as the
    // default single publish instead of no steps.
    root.insert("messages", steps);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace devhost
