/*
 * Handles the host's output files. Paths are checked up front, a live file such as the trace is
 * opened directly, and a whole output is written through a temporary file that replaces the target
 * by rename. OutputBeside registers its temporary file with removeOnForcedStop and unregisters it
 * on commit or discard, so a forced stop removes it. writeAll does every write, waits on pipes and
 * gives up when a stop is requested.
 */
#include "devhost/support/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// The folder part of `name`, "." for a name without one.
QByteArray folderOf(const QByteArray& name) {
    // For example, "out/rows.txt" gives "out", "/rows.txt" gives "/", and "rows.txt" gives ".".
    const int slash = name.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    return slash == 0 ? QByteArray("/") : name.left(slash);
}

}  // namespace

QString outputFileProblem(const QString& path) {
    const QByteArray name = encodeFileName(path);
    struct stat status {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(name.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return "is a directory";
        }
        if (!S_ISREG(status.st_mode)) {
            return "is not a regular file";
        }
    } else if (errno != ENOENT) {
        return systemError(errno);
    } else if (::stat(folderOf(name).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return "its folder does not exist";
    }
    return QString();
}

int openOutputFile(const QString& path, QString& error) {
    const QByteArray name = encodeFileName(path);
    // O_NONBLOCK lets the open return at once even on a FIFO with no reader. Because O_TRUNC is
    // left out, nothing is emptied until fstat has confirmed a regular file.
    const int descriptor =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
        error = systemError(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        error = "is not a regular file";
        return -1;
    }
    // Truncation happens only after the regular-file check, so a device or FIFO is never
    // truncated.
    if (::ftruncate(descriptor, 0) != 0) {
        error = systemError(errno);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

OutputBeside::~OutputBeside() {
    discard();
}

bool OutputBeside::open(const QString& target, QString& error) {
    discard();
    const QByteArray name = encodeFileName(target);
    const int slash = name.lastIndexOf('/');
    // For "out/rows.txt" the pattern is "out/.rows.txt.devhost-XXXXXX". With no slash, slash is -1
    // and the hidden file goes in the current folder.
    QByteArray pattern = name.left(slash + 1) + "." + name.mid(slash + 1) + ".devhost-XXXXXX";
    descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = systemError(errno);
        return false;
    }
    path = target;
    beside = pattern;
    // Registered right after creation, so a forced stop between here and commit removes the
    // temporary file.
    removeOnForcedStop(beside.toStdString());
    // As a file the host created in its place would be: readable by others
    // unless the user's mask says not.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    return true;
}

bool OutputBeside::write(const QByteArray& bytes) {
    if (descriptor < 0) {
        errno = EBADF;
        return false;
    }
    return writeAll(descriptor, bytes);
}

bool OutputBeside::commit(QString& error) {
    if (descriptor < 0) {
        error = systemError(EBADF);
        return false;
    }
    int problem = 0;
    // The data is flushed before the rename, so the file that replaces the target is complete on
    // disk. Only the first error found is kept.
    if (::fsync(descriptor) != 0) {
        problem = errno;
    }
    if (::close(std::exchange(descriptor, -1)) != 0 && problem == 0) {
        problem = errno;
    }
    // The rename runs only if flushing and closing succeeded, so a failed write never replaces the
    // target.
    if (problem == 0 && ::rename(beside.constData(), encodeFileName(path).constData()) != 0) {
        problem = errno;
    }
    if (problem != 0) {
        error = systemError(problem);
        // On failure, discard unlinks the temporary file, because descriptor is already -1 at this
        // point.
        discard();
        return false;
    }
    // After the rename, the name in beside is gone. Clearing it stops discard and the destructor
    // from unlinking anything later.
    forgetOnForcedStop(beside.toStdString());
    beside.clear();
    return true;
}

void OutputBeside::discard() {
    if (descriptor >= 0) {
        ::close(std::exchange(descriptor, -1));
    }
    if (!beside.isEmpty()) {
        ::unlink(beside.constData());
        forgetOnForcedStop(beside.toStdString());
        beside.clear();
    }
}

bool writeAll(int descriptor, const QByteArray& bytes) {
    struct stat status {};
    // A pipe or a socket takes a write of at most PIPE_BUF bytes without
    // blocking once it says it has room; a file takes any.
    const bool waits = ::fstat(descriptor, &status) == 0 && !S_ISREG(status.st_mode);
    // 1 << 20 bytes (1 MiB) per write to a file; PIPE_BUF per write to a pipe or socket.
    const qint64 step = waits ? PIPE_BUF : 1 << 20;
    qint64 written = 0;
    while (written < bytes.size()) {
        if (waits) {
            if (stopRequested()) {
                errno = EINTR;
                return false;
            }
            pollfd waitFor[2] = {{descriptor, POLLOUT, 0}, {stopDescriptor(), POLLIN, 0}};
            // With no stop descriptor, only the output is polled. The -1 timeout waits as long as
            // it takes.
            const int ready = ::poll(waitFor, waitFor[1].fd >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return false;
            }
            // A wake-up caused only by the stop socket goes back to the loop top, where
            // stopRequested ends the write with EINTR. POLLERR or POLLHUP goes on to the write,
            // which then fails with the real reason.
            if ((waitFor[0].revents & POLLOUT) == 0 &&
                (waitFor[0].revents & (POLLERR | POLLHUP)) == 0) {
                continue;
            }
        }
        const ssize_t count =
            ::write(descriptor, bytes.constData() + written,
                    static_cast<std::size_t>(std::min(step, bytes.size() - written)));
        // EAGAIN can still come from a non-blocking descriptor after poll reports room; it is
        // retried rather than treated as a failure.
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            // A write that takes nothing would loop forever, so it is reported as EIO.
            if (count == 0) {
                errno = EIO;
            }
            return false;
        }
        written += count;
    }
    return true;
}

bool writeStdout(const QByteArray& bytes) {
    // errno is cleared first, so a caller that finds it still 0 knows it was left over from
    // nothing this write did.
    errno = 0;
    return writeAll(STDOUT_FILENO, bytes);
}

bool writeOutputFile(const QString& path, const QByteArray& bytes, QString& error) {
    OutputBeside output;
    if (!output.open(path, error)) {
        return false;
    }
    if (!output.write(bytes)) {
        // errno can be 0 here, and EIO stands in for it in that case. Returning lets the
        // destructor remove the temporary file.
        error = systemError(errno != 0 ? errno : EIO);
        return false;
    }
    return output.commit(error);
}

}  // namespace devhost
