#include "devhost/support/OneLine.h"

#include <cstdio>
#include <cstring>

namespace devhost {

QString printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            shown += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

int reportError(int status, const QString& message) {
    std::fprintf(stderr, "devhost: %s\n", printable(message).toLocal8Bit().constData());
    std::fflush(stderr);
    return status;
}

}  // namespace devhost
