/*
 * Finds where a path of keys and indexes lands in JSON text without building a document.
 * offsetOfPath splits the path into steps and drives a Walker, which steps into objects and arrays
 * and skips sibling values by tracking only strings and brackets. lineAndColumn turns the byte
 * offset it gets into a position a person can read.
 */
#include "devhost/player/JsonPlace.h"

#include <QRegularExpression>
#include <QStringList>

namespace devhost {

namespace {

// A walk over JSON text that knows only enough to step over values.
class Walker {
public:
    // Only a reference is kept, so the text must outlive the walker.
    explicit Walker(const QByteArray& text) : text(text) {}

    int at = 0;

    bool more() const { return at < text.size(); }
    char peek() const { return more() ? text[at] : '\0'; }

    void blanks() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++at;
        }
    }

    // A string at `at`, its raw bytes between the quotes.
    bool string(QByteArray* raw) {
        if (peek() != '"') {
            return false;
        }
        const int start = ++at;
        while (more() && peek() != '"') {
            // A backslash skips the byte after it, so an escaped quote does not end the string.
            at += peek() == '\\' ? 2 : 1;
        }
        if (raw != nullptr) {
            *raw = text.mid(start, at - start);
        }
        ++at;
        // False when no closing quote was found: for the text `"ab` the loop stops at 3, and at
        // becomes 4, past the size.
        return at <= text.size();
    }

    void skipValue() {
        blanks();
        if (peek() == '"') {
            string(nullptr);
            return;
        }
        if (peek() == '{' || peek() == '[') {
            // Strings are skipped whole, so brackets inside them leave the depth unchanged.
            int depth = 0;
            do {
                if (peek() == '"') {
                    string(nullptr);
                    continue;
                }
                depth += peek() == '{' || peek() == '['   ? 1
                         : peek() == '}' || peek() == ']' ? -1
                                                          : 0;
                ++at;
            } while (more() && depth > 0);
            return;
        }
        // A number, true, false or null runs to the next delimiter.
        while (more() && peek() != ',' && peek() != '}' && peek() != ']') {
            ++at;
        }
    }

    // Past the value at `at` and the comma after it: false when no comma
    // follows (the object or array ends there, or is damaged).
    bool skipToNext() {
        skipValue();
        blanks();
        if (peek() != ',') {
            return false;
        }
        ++at;
        return true;
    }

    // Steps into the object at `at` to the value of `key`.
    bool field(const QByteArray& key) {
        blanks();
        if (peek() != '{') {
            return false;
        }
        ++at;
        for (;;) {
            blanks();
            QByteArray name;
            if (!string(&name)) {
                return false;
            }
            blanks();
            if (peek() != ':') {
                return false;
            }
            ++at;
            blanks();
            // The first key that matches wins; a later duplicate is never reached.
            if (name == key) {
                return true;
            }
            if (!skipToNext()) {
                return false;
            }
        }
    }

    // Steps into the array at `at` to its item `index`.
    bool item(int index) {
        blanks();
        if (peek() != '[') {
            return false;
        }
        ++at;
        for (int i = 0;; ++i) {
            blanks();
            if (peek() == ']') {
                return false;
            }
            if (i == index) {
                return true;
            }
            if (!skipToNext()) {
                return false;
            }
        }
    }

private:
    const QByteArray& text;
};

}  // namespace

QString lineAndColumn(const QByteArray& json, int offset) {
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        if (json[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(json[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QString("line %1, column %2").arg(line).arg(column);
}

int offsetOfPath(const QByteArray& json, const QString& path) {
    Walker walker(json);
    // A UTF-8 byte order mark is stepped over, so that "top level" points at the first value.
    if (json.startsWith("\xEF\xBB\xBF")) {
        walker.at = 3;
    }
    walker.blanks();
    if (path.isEmpty() || path == "top level") {
        return walker.at;
    }
    // A step is either a run of characters other than dots and brackets (a key) or [digits] (an
    // index). For example, "messages[2].player" gives field("messages"), item(2), field("player").
    // Keys are compared with their raw bytes, escapes included.
    static const QRegularExpression step(R"(([^.\[\]]+)|\[(\d+)\])");
    QRegularExpressionMatchIterator steps = step.globalMatch(path);
    while (steps.hasNext()) {
        const QRegularExpressionMatch next = steps.next();
        const bool found = next.captured(2).isEmpty() ? walker.field(next.captured(1).toUtf8())
                                                      : walker.item(next.captured(2).toInt());
        if (!found) {
            return -1;
        }
    }
    walker.blanks();
    return walker.at;
}

}  // namespace devhost
