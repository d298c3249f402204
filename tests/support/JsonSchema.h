/*
 * Loads one JSON schema object and walks a document against it recursively, collecting readable
 * complaints instead of stopping at the first. fromFile fills the only state, root, which check
 * uses both as the starting schema and as the home of "$defs" whenever a "$ref" is met. problems
 * parses the input and reports an unreadable schema or invalid JSON as a single entry; otherwise
 * it hands the top-level value to check with the path "$". Paths grow as "$.key" for properties
 * and "$[i]" for array items, so each complaint names the value it concerns.
 */
#pragma once

// Checks JSON against the host's schemas (docs/schema/), with the keywords
// they use: type, enum, properties, required, additionalProperties, items,
// minItems, maxItems, minimum, pattern and $ref into "#/$defs/". Every JSON
// output the tests make is checked this way (DevhostRun.h).

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

class JsonSchema {
public:
    // The schema in `file`; an empty one (which accepts nothing) when it
    // cannot be read.
    static JsonSchema fromFile(const QString& file) {
        QFile in(file);
        JsonSchema schema;
        if (in.open(QIODevice::ReadOnly)) {
            // A file that opens but holds an array or broken JSON also leaves root empty, because
            // object() of such a document is empty.
            schema.root = QJsonDocument::fromJson(in.readAll()).object();
        }
        return schema;
    }

    // Each place where `document` breaks the schema, as "path: what".
    QStringList problems(const QByteArray& document) const {
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
        // An unreadable schema is reported before the parse result is looked at, so malformed
        // input against a missing schema still yields only the schema complaint.
        if (root.isEmpty()) {
            return {"the schema could not be read"};
        }
        if (error.error != QJsonParseError::NoError) {
            return {"not JSON: " + error.errorString()};
        }
        QStringList found;
        check(parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(parsed.array()), root,
              "$", found);
        return found;
    }

private:
    // Maps one type name to Qt's value kinds; an unknown name, or a "type" that is not a string
    // (read as empty), fails the check.
    static bool hasType(const QJsonValue& value, const QString& type) {
        if (type == "object") {
            return value.isObject();
        }
        if (type == "array") {
            return value.isArray();
        }
        if (type == "string") {
            return value.isString();
        }
        if (type == "boolean") {
            return value.isBool();
        }
        if (type == "null") {
            return value.isNull();
        }
        if (type == "number") {
            return value.isDouble();
        }
        if (type == "integer") {
            // A number counts as an integer when truncating it to long long leaves it unchanged:
            // 3.0 passes, 3.5 does not.
            return value.isDouble() &&
                   value.toDouble() ==
                       static_cast<double>(static_cast<long long>(value.toDouble()));
        }
        return false;
    }

    // The schema is taken by value so that a "$ref" can swap it for its definition locally. Only
    // the reference's last segment is used, so "#/$defs/stream" looks up "stream" in root's
    // "$defs"; an unknown name gives an empty schema, which accepts the value.
    void check(const QJsonValue& value, QJsonObject schema, const QString& at,
               QStringList& found) const {
        if (schema.contains("$ref")) {
            const QString reference = schema["$ref"].toString();
            schema = root["$defs"].toObject()[reference.section('/', -1)].toObject();
        }
        if (schema.contains("type") && !hasType(value, schema["type"].toString())) {
            found << at + ": expected " + schema["type"].toString();
            // A type mismatch returns at once, so one wrong value yields one entry rather than
            // further complaints about its contents.
            return;
        }
        if (schema.contains("enum") && !schema["enum"].toArray().contains(value)) {
            found << at + ": not one of the values it may take";
        }
        // Compared as doubles, so 0.5 against a minimum of 1 is reported.
        if (schema.contains("minimum") && value.toDouble() < schema["minimum"].toDouble()) {
            found << at + ": below its minimum";
        }
        // match() searches anywhere in the string, so a pattern without ^ and $ also accepts text
        // around its match.
        if (schema.contains("pattern") &&
            !QRegularExpression(schema["pattern"].toString()).match(value.toString()).hasMatch()) {
            found << at + ": does not match its pattern";
        }
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            const QJsonObject properties = schema["properties"].toObject();
            // Missing required names are listed before the present properties are walked.
            for (const QJsonValue& name : schema["required"].toArray()) {
                if (!object.contains(name.toString())) {
                    found << at + ": no " + name.toString();
                }
            }
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (properties.contains(it.key())) {
                    check(it.value(), properties[it.key()].toObject(), at + "." + it.key(), found);
                } else if (schema["additionalProperties"] == QJsonValue(false)) {
                    found << at + ": " + it.key() + " is not in the schema";
                }
            }
        }
        if (value.isArray()) {
            const QJsonArray array = value.toArray();
            if (schema.contains("minItems") && array.size() < schema["minItems"].toInt()) {
                found << at + ": too few items";
            }
            if (schema.contains("maxItems") && array.size() > schema["maxItems"].toInt()) {
                found << at + ": too many items";
            }
            if (schema.contains("items")) {
                // One "items" schema applies to every element, e.g. the third element of
                // "$.streams" is checked as "$.streams[2]".
                for (int i = 0; i < array.size(); ++i) {
                    check(array[i], schema["items"].toObject(), at + "[" + QString::number(i) + "]",
                          found);
                }
            }
        }
    }

    QJsonObject root;
};

}  // namespace testsupport
