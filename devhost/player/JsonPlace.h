#pragma once

#include <QByteArray>
#include <QString>

namespace devhost {

// Where a value stands in JSON text, for messages a person reads: line and
// column (counted in characters, both from 1) of the byte at `offset`.
QString lineAndColumn(const QByteArray& json, int offset);

// The offset in `json` of the value a path such as
// "messages[2].player.streams[1].formatTag" names ("top level" for the
// whole), or -1 when the text holds no such value. The text is read only as
// far as the path goes.
int offsetOfPath(const QByteArray& json, const QString& path);

}  // namespace devhost
