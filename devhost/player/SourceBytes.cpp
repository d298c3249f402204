/*
 * Gives the scenario reader a read-only byte source: either a file opened once without blocking,
 * or a byte array held in memory. open checks the kind of file both before and after opening it,
 * and records the size the descriptor reports. readAt reads at an offset from whichever backing is
 * present, and read builds on it to collect up to a count of bytes in bounded steps. The type can
 * only be moved, and the descriptor is closed by the object that holds it last.
 */
#include "devhost/player/SourceBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"

namespace devhost {

std::optional<SourceBytes> SourceBytes::open(const QString& path, const QString& kind,
                                             QString& error) {
    const QByteArray name = encodeFileName(path);
    // Looked at before it is opened, so that no device is opened at all;
    // the opened descriptor is what counts, though.
    struct stat status {};
    // stat runs before open so that a device or FIFO is refused without ever being opened.
    if (::stat(name.constData(), &status) != 0) {
        error = errno == ENOENT || errno == ENOTDIR ? QString("no such file")
                                                    : "cannot be read: " + systemError(errno);
        return std::nullopt;
    }
    const auto kindProblem = [&kind](const struct stat& s) {
        if (S_ISDIR(s.st_mode)) {
            return "is a directory, not a " + kind;
        }
        return S_ISREG(s.st_mode) ? QString() : QString("is not a regular file");
    };
    error = kindProblem(status);
    if (!error.isEmpty()) {
        return std::nullopt;
    }
    // Without waiting: a FIFO put in the file's place would block the open.
    const int opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // The open happens without O_NONBLOCK being cleared afterward, and every read goes through
    // this one descriptor.
    if (opened < 0) {
        error = "cannot be read: " + systemError(errno);
        return std::nullopt;
    }
    SourceBytes source;
    // The descriptor is stored before fstat so that the failure returns below still close it
    // through the destructor.
    source.descriptor = opened;
    if (::fstat(opened, &status) != 0) {
        error = "cannot be read: " + systemError(errno);
        return std::nullopt;
    }
    // The path may have been replaced between stat and open, so the opened descriptor is checked
    // again and only this result decides.
    error = kindProblem(status);
    if (!error.isEmpty()) {
        return std::nullopt;
    }
    source.length = status.st_size;
    return source;
}

SourceBytes SourceBytes::inMemory(QByteArray bytes) {
    SourceBytes source;
    source.length = bytes.size();
    source.memory = std::move(bytes);
    return source;
}

SourceBytes::SourceBytes(SourceBytes&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)),
      memory(std::move(other.memory)),
      length(other.length) {}

SourceBytes& SourceBytes::operator=(SourceBytes&& other) noexcept {
    // Swapping hands this object's old descriptor to `other`, whose destructor then closes it.
    std::swap(descriptor, other.descriptor);
    std::swap(memory, other.memory);
    std::swap(length, other.length);
    return *this;
}

SourceBytes::~SourceBytes() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

qint64 SourceBytes::readAt(qint64 offset, char* into, qint64 count) const {
    if (offset < 0 || count < 0) {
        errno = EINVAL;
        return -1;
    }
    // A negative descriptor means the bytes are in memory. An offset at or past their end reads 0
    // bytes, which is the end of the data.
    if (descriptor < 0) {
        if (offset >= memory.size()) {
            return 0;
        }
        const qint64 copied = std::min<qint64>(count, memory.size() - offset);
        std::memcpy(into, memory.constData() + offset, static_cast<std::size_t>(copied));
        return copied;
    }
    ssize_t copied = 0;
    // A read interrupted by a signal is retried; any other error returns -1 with errno left for
    // the caller.
    do {
        copied = ::pread(descriptor, into, static_cast<std::size_t>(count), offset);
    } while (copied < 0 && errno == EINTR);
    return copied;
}

std::optional<QByteArray> SourceBytes::read(qint64 offset, qint64 count, QString& error) const {
    // Grown as the bytes come rather than made at `count` at once: a caller
    // asks for up to a limit that few sources reach.
    constexpr qint64 kStep = 64 * 1024;
    QByteArray bytes;
    // Only a read of 0 bytes ends the loop early; a short read just leads to the next step. Worked
    // example: asking for 16 MiB plus 4096 bytes from a 10-byte file grows the buffer to 65536,
    // shrinks it to 10, then stops when the next read returns 0.
    while (bytes.size() < count) {
        const qint64 want = std::min(kStep, count - bytes.size());
        const qint64 filled = bytes.size();
        bytes.resize(static_cast<int>(filled + want));
        const qint64 copied = readAt(offset + filled, bytes.data() + filled, want);
        // A failure partway through discards the bytes already read and returns nothing.
        if (copied < 0) {
            error = "cannot be read: " + systemError(errno);
            return std::nullopt;
        }
        bytes.resize(static_cast<int>(filled + copied));
        if (copied == 0) {
            break;
        }
    }
    return bytes;
}

}  // namespace devhost
