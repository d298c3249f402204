#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace devhost {

// The bytes of one source the host plays: a local file it opened once, or
// bytes it holds in memory (the built-in sample). Everything that reads the
// source reads it through here, so a name swapped on disk meanwhile changes
// nothing, and nothing is ever read by name again.
class SourceBytes {
public:
    // Opens `path` for reading. It must be a regular file: a pipe or a
    // device could block or never end. Nothing with `error` set to one line
    // ("no such file", "is a directory, not a `kind`", ...) otherwise.
    static std::optional<SourceBytes> open(const QString& path, const QString& kind,
                                           QString& error);
    static SourceBytes inMemory(QByteArray bytes);

    SourceBytes(SourceBytes&& other) noexcept;
    SourceBytes& operator=(SourceBytes&& other) noexcept;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    ~SourceBytes();

    // The size when it was opened.
    qint64 size() const { return length; }

    // Copies up to `count` bytes from `offset` into `into`: the number
    // copied, 0 at the end, or -1 with errno set when the file cannot be
    // read.
    qint64 readAt(qint64 offset, char* into, qint64 count) const;

    // Up to `count` bytes from `offset`, or nothing with `error` set.
    std::optional<QByteArray> read(qint64 offset, qint64 count, QString& error) const;

private:
    SourceBytes() = default;

    int descriptor = -1;
    QByteArray memory;
    qint64 length = 0;
};

}  // namespace devhost
