/*
 * Converts between raw file-name bytes and QString without loss. sequenceAt validates one UTF-8
 * sequence at a time. decodeFileName turns each byte that starts no valid sequence into the single
 * code unit 0xDC00 plus that byte. encodeFileName turns such units back into the byte and
 * re-encodes everything else as UTF-8. isUtf8 reuses the same validator.
 */
#include "devhost/support/FileName.h"

namespace devhost {

namespace {

constexpr char16_t kEscapedByte = 0xDC00;

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there
// starts none: overlong forms, surrogates and values past U+10FFFF are not
// valid.
int sequenceAt(const QByteArray& bytes, int at, char32_t& value) {
    // The bounds check on length comes before any continuation byte is read.
    const auto byte = [&](int i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    int length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would exceed
    // U+10FFFF, so both are rejected here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, which is below the least value 0x800, so it is rejected
    // as overlong; ED A0 80 gives 0xD800, a surrogate, and is rejected too.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

QString decodeFileName(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    for (int at = 0; at < bytes.size();) {
        char32_t value = 0;
        const int length = sequenceAt(bytes, at, value);
        if (length == 0) {
            // Only the failing byte is escaped and scanning resumes at the next one; a lone C3 at
            // the end becomes U+DCC3. ASCII is always valid, so escapes fall only in U+DC80 to
            // U+DCFF.
            name +=
                QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (value >= 0x10000) {
            name += QChar(QChar::highSurrogate(value));
            name += QChar(QChar::lowSurrogate(value));
        } else {
            name += QChar(static_cast<char16_t>(value));
        }
        at += length;
    }
    return name;
}

bool isUtf8(const QByteArray& bytes) {
    for (int at = 0; at < bytes.size();) {
        char32_t value = 0;
        const int length = sequenceAt(bytes, at, value);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

QByteArray encodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    for (int at = 0; at < name.size(); ++at) {
        const char16_t unit = name[at].unicode();
        char32_t value = unit;
        if (QChar::isHighSurrogate(unit) && at + 1 < name.size() &&
            QChar::isLowSurrogate(name[at + 1].unicode())) {
            value = QChar::surrogateToUcs4(unit, name[at + 1].unicode());
            ++at;
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            bytes += static_cast<char>(unit - kEscapedByte);
            continue;
        }
        if (value < 0x80) {
            bytes += static_cast<char>(value);
        } else if (value < 0x800) {
            bytes += static_cast<char>(0xC0 | (value >> 6));
            bytes += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            bytes += static_cast<char>(0xE0 | (value >> 12));
            bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (value >> 18));
            bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return bytes;
}

}  // namespace devhost
