/*
 * Reads a scenario JSON file into a Scenario, checking each field strictly and reporting the first
 * problem as one line that says where it is. fromFile opens the path through SourceBytes,
 * fromSource reads at most kLargestFile bytes, and fromJson parses them and walks the tree with
 * read helpers, each given a Place that records its position. A helper that meets a bad value
 * throws ScenarioError, and fromJson catches it and turns it into the error text with a line and
 * column. looksLikeScenario tells a scenario from media by its first byte that is not blank.
 */
#include "devhost/player/Scenario.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include "devhost/player/JsonPlace.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/RowIds.h"

namespace devhost {

namespace {

// A problem in the file, with where it is ("messages[2].topic").
struct ScenarioError {
    ScenarioError(const QString& where, const QString& what) : where(where), what(what) {}
    QString where;
    QString what;

    // Named by its field and placed by line and column in `json`.
    QString in(const QByteArray& json) const {
        // The path text is looked up in the raw bytes; a negative offset means it was not found,
        // and the message then goes without a position.
        const int offset = offsetOfPath(json, where);
        const QString line = offset >= 0 ? " (" + lineAndColumn(json, offset) + ")" : QString();
        // An empty place, as for a problem found before any field is entered, gives the bare
        // message with no prefix.
        return where.isEmpty() ? what : where + line + ": " + what;
    }
};

// Where a value stands in the file ("player.streams[1].formatTag"), written
// out only when a problem there is reported: a long file is read without
// building a text for each of its values.
class Place {
public:
    // Each Place keeps a pointer to its parent, so a child is only valid while the Place it came
    // from lives. Places are made as locals or temporaries and passed down the call stack, which
    // keeps every parent alive for as long as its children are used.
    static Place top() { return Place(nullptr, nullptr, -1); }
    Place field(const char* name) const { return Place(this, name, -1); }
    Place item(int index) const { return Place(this, nullptr, index); }
    // A field the file names itself (a widget's address); `key` outlives
    // the place.
    Place key(const QString& key) const {
        Place place(this, nullptr, -1);
        place.named = &key;
        return place;
    }

    // The top level itself has no name.
    QString text() const {
        // Worked example: top().field("player").field("streams").item(1).field("formatTag") builds
        // "player", then "player.streams", then "player.streams[1]", and finally
        // "player.streams[1].formatTag".
        if (parent == nullptr) {
            return QString();
        }
        const QString above = parent->text();
        if (named != nullptr) {
            return above + "." + printable(*named);
        }
        if (name == nullptr) {
            return QString("%1[%2]").arg(above).arg(index);
        }
        // A field directly under the top level gets no leading dot because the text above it is
        // empty.
        return above.isEmpty() ? QString::fromLatin1(name) : above + "." + name;
    }

    // A field the file names, which may hold anything.
    QString withKey(const QString& key) const {
        const QString here = text();
        return here.isEmpty() ? printable(key) : here + "." + printable(key);
    }

private:
    Place(const Place* parent, const char* name, int index)
        : parent(parent), name(name), index(index) {}

    const Place* parent;
    const char* name;
    int index;
    const QString* named = nullptr;
};

// Rejects the first key that is not in `known`, so a misspelt field is reported rather than
// silently ignored. The place of the error is the bad key itself.
void allowOnly(const QJsonObject& object, const Place& where, const QSet<QString>& known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            throw ScenarioError(where.withKey(it.key()), "unknown field");
        }
    }
}

QJsonObject asObject(const QJsonValue& value, const Place& where) {
    if (!value.isObject()) {
        throw ScenarioError(where.text(), "expected an object");
    }
    return value.toObject();
}

QJsonArray asArray(const QJsonValue& value, const Place& where) {
    if (!value.isArray()) {
        throw ScenarioError(where.text(), "expected an array");
    }
    return value.toArray();
}

// A text, or bytes that are not UTF-8 written as {"base64": "..."}.
std::string asText(const QJsonValue& value, const Place& where) {
    // An object is accepted only when it has exactly one key, "base64", holding a string that
    // decodes strictly. Every other object, including one whose decoding fails, gives the same
    // error.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue encoded = object.value(QLatin1String("base64"));
        if (object.size() == 1 && encoded.isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(
                encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) {
                return decoded.decoded.toStdString();
            }
        }
        throw ScenarioError(where.text(), "expected a string or {\"base64\": \"...\"}");
    }
    if (!value.isString()) {
        throw ScenarioError(where.text(), "expected a string");
    }
    // A JSON string becomes its UTF-8 bytes; asText returns std::string so that base64 bytes that
    // are not UTF-8 can pass through unchanged.
    return value.toString().toStdString();
}

bool asBool(const QJsonValue& value, const Place& where) {
    if (!value.isBool()) {
        throw ScenarioError(where.text(), "expected true or false");
    }
    return value.toBool();
}

// Whole numbers up to 2^53 are exact in JSON's doubles.
std::uint64_t asInteger(const QJsonValue& value, const Place& where, double largest) {
    // A value that is not a number becomes -1 here, but the isDouble test rejects it first either
    // way.
    const double number = value.toDouble(-1);
    // Worked example with kLargest32: 3.5 fails the floor test, 4294967296 is above the limit, and
    // -1 is below zero. All three report "expected a whole number from 0 to 4294967295".
    if (!value.isDouble() || number < 0 || number > largest || std::floor(number) != number) {
        throw ScenarioError(where.text(), QString("expected a whole number from 0 to %1")
                                              .arg(static_cast<std::uint64_t>(largest)));
    }
    return static_cast<std::uint64_t>(number);
}

constexpr double kLargestId = 9007199254740992.0;  // 2^53
constexpr double kLargest32 = 4294967295.0;

// The fields each kind of object may hold, made once.
const QSet<QString>& streamFields() {
    static const QSet<QString> fields = {"id", "kind", "flags", "fourCC", "formatTag", "decoder"};
    return fields;
}

const QSet<QString>& playerFields() {
    static const QSet<QString> fields = {"videoRenderer", "audioRenderer", "streams",
                                         "basicPlayback"};
    return fields;
}

const QSet<QString>& messageFields() {
    static const QSet<QString> fields = {"topic", "player", "expect"};
    return fields;
}

const QSet<QString>& actionFields() {
    static const QSet<QString> fields = {"action", "then", "expect"};
    return fields;
}

const QSet<QString>& expectationFields() {
    // Built in a lambda so that the row names from kRowIds join the fixed names once, on first
    // use.
    static const QSet<QString> fields = [] {
        QSet<QString> names = {"visible", "title", "widgets"};
        for (const char* id : kRowIds) {
            names.insert(QString::fromLatin1(id));
        }
        return names;
    }();
    return fields;
}

const QSet<QString>& widgetCheckFields() {
    static const QSet<QString> fields = {"text",     "textContains", "textMatches", "visible",
                                         "rowCount", "cells",        "checked",     "value"};
    return fields;
}

// A missing key gives nullopt. A present key that is not text throws instead of being skipped.
std::optional<QString> optionalText(const QJsonObject& object, const char* key,
                                    const Place& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return QString::fromStdString(asText(value, where.field(key)));
}

int asSmallInteger(const QJsonValue& value, const Place& where) {
    // The bound keeps the result within int, so the cast cannot change the value.
    return static_cast<int>(asInteger(value, where, 2147483647.0));
}

WidgetCheck readWidgetCheck(const QString& address, const QJsonValue& value, const Place& where) {
    const QJsonObject object = asObject(value, where);
    allowOnly(object, where, widgetCheckFields());
    WidgetCheck check;
    check.address = address;
    check.text = optionalText(object, "text", where);
    check.textContains = optionalText(object, "textContains", where);
    check.textMatches = optionalText(object, "textMatches", where);
    // The pattern is compiled here so that a bad expression fails while the file is read, not when
    // the check later runs.
    if (check.textMatches && !QRegularExpression(*check.textMatches).isValid()) {
        throw ScenarioError(where.field("textMatches").text(), "not a regular expression");
    }
    check.checked = optionalText(object, "checked", where);
    if (check.checked && *check.checked != "checked" && *check.checked != "unchecked" &&
        *check.checked != "partly") {
        throw ScenarioError(where.field("checked").text(),
                            "expected \"checked\", \"unchecked\" or \"partly\"");
    }
    if (object.contains(QLatin1String("visible"))) {
        check.visible = asBool(object[QLatin1String("visible")], where.field("visible"));
    }
    if (object.contains(QLatin1String("rowCount"))) {
        check.rowCount = asSmallInteger(object[QLatin1String("rowCount")], where.field("rowCount"));
    }
    if (object.contains(QLatin1String("value"))) {
        const QJsonValue number = object[QLatin1String("value")];
        // Unlike rowCount, only wholeness is checked here; the sign of the number is not tested.
        if (!number.isDouble() || number.toDouble() != std::floor(number.toDouble())) {
            throw ScenarioError(where.field("value").text(), "expected a whole number");
        }
        check.value = static_cast<int>(number.toDouble());
    }
    if (object.contains(QLatin1String("cells"))) {
        const Place at = where.field("cells");
        const QJsonArray cells = asArray(object[QLatin1String("cells")], at);
        for (int i = 0; i < cells.size(); ++i) {
            // Each cell must be a three-element array; its parts are placed as "cells[i][0]" and
            // so on, so an error points at the exact element.
            const QJsonArray cell = asArray(cells[i], at.item(i));
            if (cell.size() != 3) {
                throw ScenarioError(at.item(i).text(), "expected [row, column, \"text\"]");
            }
            check.cells.emplace_back(asSmallInteger(cell[0], at.item(i).item(0)),
                                     asSmallInteger(cell[1], at.item(i).item(1)),
                                     QString::fromStdString(asText(cell[2], at.item(i).item(2))));
        }
    }
    return check;
}

Expectation readExpectation(const QJsonValue& value, const Place& where) {
    const QJsonObject object = asObject(value, where);
    allowOnly(object, where, expectationFields());
    Expectation expectation;
    // Rows are collected in kRowIds order, not in the order the file lists them, and each is
    // stored by its index in kRowIds.
    for (int row = 0; row < static_cast<int>(kRowIds.size()); ++row) {
        const QJsonValue text = object.value(QLatin1String(kRowIds[row]));
        if (!text.isUndefined()) {
            expectation.rows.emplace_back(
                row, QString::fromStdString(asText(text, where.field(kRowIds[row]))));
        }
    }
    const QJsonValue visible = object.value(QLatin1String("visible"));
    if (!visible.isUndefined()) {
        expectation.visible = asBool(visible, where.field("visible"));
    }
    const QJsonValue title = object.value(QLatin1String("title"));
    if (!title.isUndefined()) {
        expectation.title = QString::fromStdString(asText(title, where.field("title")));
    }
    const QJsonValue widgets = object.value(QLatin1String("widgets"));
    if (!widgets.isUndefined()) {
        const Place at = where.field("widgets");
        const QJsonObject byAddress = asObject(widgets, at);
        for (auto it = byAddress.begin(); it != byAddress.end(); ++it) {
            const QString address = it.key();
            // An empty key cannot name a widget; the error is placed at "widgets" because an empty
            // key has no readable name.
            if (address.isEmpty()) {
                throw ScenarioError(at.text(), "a widget's address is empty");
            }
            // The place is made from `address`, which lives until the end of this iteration and so
            // outlives the place, as Place::key requires.
            expectation.widgets.push_back(readWidgetCheck(address, it.value(), at.key(address)));
        }
    }
    return expectation;
}

ScenarioMessage readAction(const QJsonObject& object, const Place& where) {
    allowOnly(object, where, actionFields());
    // A missing "action" reads as undefined, so asText reports "expected a string" at that field.
    const std::string action = asText(object[QLatin1String("action")], where.field("action"));
    ScenarioMessage step;
    if (action == "closeWindow") {
        step.action = ScenarioMessage::CloseWindow;
        if (object.contains(QLatin1String("then"))) {
            step.then =
                QString::fromStdString(asText(object[QLatin1String("then")], where.field("then")));
            if (step.then.isEmpty()) {
                throw ScenarioError(where.field("then").text(), "the topic is empty");
            }
        }
    } else if (action == "releaseCreator") {
        step.action = ScenarioMessage::ReleaseCreator;
    } else {
        throw ScenarioError(where.field("action").text(),
                            "expected \"closeWindow\" or \"releaseCreator\"");
    }
    // The "then" field is checked after the action is known, so that a releaseCreator step
    // carrying one is rejected rather than ignored.
    if (step.action != ScenarioMessage::CloseWindow && object.contains(QLatin1String("then"))) {
        throw ScenarioError(where.field("then").text(), "only a closeWindow step has one");
    }
    return step;
}

const QSet<QString>& topLevelFields() {
    static const QSet<QString> fields = {"player", "messages", "topics"};
    return fields;
}

PlayerStream readStream(const QJsonValue& value, const Place& where, int index) {
    const QJsonObject object = asObject(value, where);
    allowOnly(object, where, streamFields());
    PlayerStream stream;
    const QJsonValue id = object.value(QLatin1String("id"));
    // When no id is given, a stream takes its position plus one: the first stream gets 1 and the
    // third gets 3.
    stream.id = id.isUndefined() ? static_cast<std::uint64_t>(index) + 1
                                 : asInteger(id, where.field("id"), kLargestId);
    const QJsonValue kind = object.value(QLatin1String("kind"));
    if (!kind.isUndefined()) {
        const std::string text = asText(kind, where.field("kind"));
        if (text == "video") {
            stream.typeFlags = 0x11;
        } else if (text == "audio") {
            stream.typeFlags = 0x21;
        } else {
            throw ScenarioError(where.field("kind").text(), "expected \"video\" or \"audio\"");
        }
    }
    const QJsonValue flags = object.value(QLatin1String("flags"));
    // When both "kind" and "flags" are present, the explicit flags replace the value that kind
    // set. At least one of the two is required.
    if (!flags.isUndefined()) {
        stream.typeFlags =
            static_cast<std::uint32_t>(asInteger(flags, where.field("flags"), kLargest32));
    } else if (kind.isUndefined()) {
        throw ScenarioError(where.text(), "needs \"kind\" or \"flags\"");
    }
    const QJsonValue fourCC = object.value(QLatin1String("fourCC"));
    if (!fourCC.isUndefined()) {
        stream.fourCC = asText(fourCC, where.field("fourCC"));
    }
    const QJsonValue formatTag = object.value(QLatin1String("formatTag"));
    if (!formatTag.isUndefined()) {
        stream.formatTag =
            static_cast<std::uint32_t>(asInteger(formatTag, where.field("formatTag"), kLargest32));
    }
    const QJsonValue decoder = object.value(QLatin1String("decoder"));
    if (!decoder.isUndefined()) {
        stream.decoderName = asText(decoder, where.field("decoder"));
    }
    return stream;
}

PlayerChange readPlayer(const QJsonValue& value, const Place& where) {
    const QJsonObject object = asObject(value, where);
    allowOnly(object, where, playerFields());
    PlayerChange change;
    if (object.contains(QLatin1String("videoRenderer"))) {
        change.videoRendererName =
            asText(object[QLatin1String("videoRenderer")], where.field("videoRenderer"));
    }
    if (object.contains(QLatin1String("audioRenderer"))) {
        change.audioRendererName =
            asText(object[QLatin1String("audioRenderer")], where.field("audioRenderer"));
    }
    if (object.contains(QLatin1String("basicPlayback"))) {
        change.basicPlayback =
            asBool(object[QLatin1String("basicPlayback")], where.field("basicPlayback"));
    }
    // A given "streams" array replaces the whole list, even when it is empty, because the optional
    // is set either way.
    if (object.contains(QLatin1String("streams"))) {
        const Place at = where.field("streams");
        const QJsonArray array = asArray(object[QLatin1String("streams")], at);
        std::vector<PlayerStream> streams;
        streams.reserve(static_cast<std::size_t>(array.size()));
        for (int i = 0; i < array.size(); ++i) {
            streams.push_back(readStream(array[i], at.item(i), i));
        }
        change.streams = std::move(streams);
    }
    return change;
}

ScenarioMessage readMessage(const QJsonValue& value, const Place& where) {
    ScenarioMessage message;
    // A step takes one of three shapes: a bare string is a topic to publish; an object with
    // "action" is a user or creator step; any other object must carry a "topic".
    if (value.isString()) {
        message.topic = value.toString();
    } else if (value.isObject() && value.toObject().contains(QLatin1String("action"))) {
        const QJsonObject object = value.toObject();
        message = readAction(object, where);
        if (object.contains(QLatin1String("expect"))) {
            message.expect =
                readExpectation(object[QLatin1String("expect")], where.field("expect"));
        }
        // Action steps return early because they carry no topic, so the empty-topic check below
        // applies only to published messages.
        return message;
    } else {
        const QJsonObject object = asObject(value, where);
        allowOnly(object, where, messageFields());
        if (!object.contains(QLatin1String("topic"))) {
            throw ScenarioError(where.text(), "needs a \"topic\"");
        }
        message.topic =
            QString::fromStdString(asText(object[QLatin1String("topic")], where.field("topic")));
        if (object.contains(QLatin1String("player"))) {
            message.change = readPlayer(object[QLatin1String("player")], where.field("player"));
        }
        if (object.contains(QLatin1String("expect"))) {
            message.expect =
                readExpectation(object[QLatin1String("expect")], where.field("expect"));
        }
    }
    if (message.topic.isEmpty()) {
        throw ScenarioError(where.text(), "the topic is empty");
    }
    return message;
}

}  // namespace

// A Publish step falls out of the switch and is named by its topic.
QString ScenarioMessage::label() const {
    switch (action) {
        case CloseWindow:
            return then.isEmpty() ? QString("closeWindow") : "closeWindow, then " + then;
        case ReleaseCreator:
            return "releaseCreator";
        case Publish:
            break;
    }
    return topic;
}

// Only the fields the change holds are copied, so the model keeps everything the change leaves
// out.
void PlayerChange::applyTo(PlayerModel& model) const {
    if (videoRendererName) {
        model.videoRendererName = *videoRendererName;
    }
    if (audioRendererName) {
        model.audioRendererName = *audioRendererName;
    }
    if (streams) {
        model.streams = *streams;
    }
    if (basicPlayback) {
        model.basicPlayback = *basicPlayback;
    }
}

std::optional<Scenario> Scenario::fromJson(const QByteArray& json, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A syntax error is reported with the parser's message and the position of the failing offset,
    // before any field is checked.
    if (parseError.error != QJsonParseError::NoError) {
        error = QString("not JSON: %1 at %2")
                    .arg(parseError.errorString(), lineAndColumn(json, parseError.offset));
        return std::nullopt;
    }
    try {
        if (!document.isObject()) {
            throw ScenarioError("top level", "expected an object");
        }
        const QJsonObject root = document.object();
        const Place top = Place::top();
        allowOnly(root, top, topLevelFields());
        Scenario scenario;
        // Top-level fields are read in a fixed order, player, then topics, then messages, whatever
        // their order in the file. That order decides which error is reported first when several
        // fields are bad.
        if (root.contains(QLatin1String("player"))) {
            readPlayer(root[QLatin1String("player")], top.field("player")).applyTo(scenario.player);
        }
        if (root.contains(QLatin1String("topics"))) {
            const Place at = top.field("topics");
            const QJsonArray topics = asArray(root[QLatin1String("topics")], at);
            for (int i = 0; i < topics.size(); ++i) {
                const QString topic = QString::fromStdString(asText(topics[i], at.item(i)));
                if (topic.isEmpty()) {
                    throw ScenarioError(at.item(i).text(), "the topic is empty");
                }
                scenario.topics << topic;
            }
        }
        if (root.contains(QLatin1String("messages"))) {
            const Place at = top.field("messages");
            const QJsonArray messages = asArray(root[QLatin1String("messages")], at);
            for (int i = 0; i < messages.size(); ++i) {
                scenario.messages.push_back(readMessage(messages[i], at.item(i)));
            }
        } else {
            scenario.messages.push_back(ScenarioMessage::publishing("Playback.Playing.New"));
        }
        return scenario;
    } catch (const ScenarioError& problem) {
        error = problem.in(json);
        return std::nullopt;
    }
}

std::optional<Scenario> Scenario::fromFile(const QString& path, QString& error) {
    const std::optional<SourceBytes> source = SourceBytes::open(path, "scenario file", error);
    // When the source cannot be opened, `error` has already been set by SourceBytes::open.
    return source ? fromSource(*source, error) : std::nullopt;
}

std::optional<Scenario> Scenario::fromSource(const SourceBytes& source, QString& error) {
    // Bytes past the limit tell a file that is too large, whatever size it
    // claims (a file of the proc file system claims none). Read in whole
    // blocks, which every file that can be read takes.
    const std::optional<QByteArray> json = source.read(0, kLargestFile + 4096, error);
    if (!json) {
        return std::nullopt;
    }
    // Worked example: a file of 16 MiB plus one byte returns that many bytes from the read above,
    // which exceeds kLargestFile, so it is rejected even if the file claims a smaller size.
    if (json->size() > kLargestFile) {
        error = QString("is larger than a scenario may be (%1 bytes)").arg(kLargestFile);
        return std::nullopt;
    }
    return fromJson(*json, error);
}

bool Scenario::looksLikeScenario(const SourceBytes& source) {
    constexpr qint64 kStep = 4096;
    bool first = true;
    // At most kLargestFile bytes are scanned, one 4096-byte block at a time. A read error, the end
    // of the data, or a file that is entirely blank all give false.
    for (qint64 offset = 0; offset <= kLargestFile; offset += kStep) {
        QString ignored;
        const std::optional<QByteArray> part = source.read(offset, kStep, ignored);
        if (!part || part->isEmpty()) {
            return false;
        }
        // The UTF-8 byte order mark is skipped only at the very start of the data, never at the
        // start of a later block.
        int i = first && part->startsWith("\xEF\xBB\xBF") ? 3 : 0;
        first = false;
        for (; i < part->size(); ++i) {
            const char c = part->at(i);
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                return c == '{' || c == '[';
            }
        }
    }
    return false;
}

}  // namespace devhost
