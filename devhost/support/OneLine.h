#pragma once

#include <QString>

namespace devhost {

// `text` as it can stand inside one line of a message: control characters (a
// newline or a NUL in a file name, say) written as \uXXXX escapes, and the
// bytes of a file name that are not UTF-8 as \xHH.
QString printable(const QString& text);

// The system's text for the error number `code` ("No such file or
// directory").
QString systemError(int code);

// Writes "devhost: `message`" as one line on stderr and answers `status`.
int reportError(int status, const QString& message);

}  // namespace devhost
