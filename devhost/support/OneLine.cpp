/*
 * Turns arbitrary text into something that fits on one line, and writes the host's error lines to
 * stderr through writeAll after passing them through printable.
 */
#include "devhost/support/OneLine.h"

#include <unistd.h>

#include <cstring>

#include "devhost/support/OutputFile.h"

namespace devhost {

QString printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (int at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        const bool pairs = QChar::isHighSurrogate(c) && at + 1 < text.size() &&
                           QChar::isLowSurrogate(text[at + 1].unicode());
        if (pairs) {
            shown += text[at];
            shown += text[++at];
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a file name that is not UTF-8 (FileName.h).
            shown += QString("\\x%1").arg(c - 0xDC00, 2, 16, QChar('0'));
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator || QChar::isSurrogate(c)) {
            shown += QString("\\u%1").arg(static_cast<unsigned>(c), 4, 16, QChar('0'));
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

int reportError(int status, const QString& message) {
    writeAll(STDERR_FILENO, "devhost: " + printable(message).toUtf8() + '\n');
    return status;
}

}  // namespace devhost
