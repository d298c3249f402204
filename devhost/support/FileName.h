#pragma once

#include <QByteArray>
#include <QString>

namespace devhost {

// File names as the system has them: bytes, not always UTF-8 (a name from an
// older disk may hold Latin-1, "caf\xe9.avi"). The host keeps each name it is
// given as text that holds every byte: valid UTF-8 is decoded as usual, and
// each byte that is not becomes a code unit of its own (U+DC80 to U+DCFF,
// which no valid text holds), so that encodeFileName gives back exactly the
// bytes decodeFileName was given. The toolkit's own conversion would make
// such a byte a replacement character, and the name would name no file.
QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);

// Whether `bytes` are valid UTF-8 throughout.
bool isUtf8(const QByteArray& bytes);

}  // namespace devhost
