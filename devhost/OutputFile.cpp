/*
 * Checks and writes host output files with POSIX calls, so that the file's kind is judged on the
 * open descriptor. outputFileProblem() is the early check by name. writeOutputFile() opens without
 * blocking, confirms a regular file with fstat, then truncates, writes, syncs and closes; on
 * failure it removes the file only if it created it.
 */
#include "devhost/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "devhost/OneLine.h"

namespace devhost {

namespace {

// write() may take fewer bytes than asked, hence the loop. EINTR retries; a zero or negative count
// ends with false and leaves errno for the caller.
bool writeAll(int descriptor, const QByteArray& bytes) {
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written,
                                      static_cast<std::size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += count;
    }
    return true;
}

}  // namespace

QString outputFileProblem(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return "is a directory";
        }
        if (!S_ISREG(status.st_mode)) {
            return "is not a regular file";
        }
    } else if (errno != ENOENT) {
        return systemError(errno);
    } else if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        return "its folder does not exist";
    }
    return QString();
}

bool writeOutputFile(const QString& path, const QByteArray& encoded, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    // Without waiting, so that a FIFO put there meanwhile cannot block; the
    // descriptor is checked before anything is written.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool created = true;
    // O_EXCL tells whether this call created the file. Only then is the file unlinked after a
    // failed write, so an existing file is never removed.
    int descriptor = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        created = false;
        descriptor = ::open(name.constData(), flags);
    }
    if (descriptor < 0) {
        error = systemError(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        error = "is not a regular file";
        return false;
    }
    int writeError = 0;
    if (::ftruncate(descriptor, 0) != 0 || !writeAll(descriptor, encoded) ||
        ::fsync(descriptor) != 0) {
        // errno may be zero when writeAll() stopped on a zero count; EIO is reported then.
        writeError = errno != 0 ? errno : EIO;
    }
    // A close error counts only when nothing failed before, so the first cause is the one
    // reported.
    if (::close(descriptor) != 0 && writeError == 0) {
        writeError = errno;
    }
    if (writeError != 0) {
        error = systemError(writeError);
        if (created) {
            ::unlink(name.constData());
        }
        return false;
    }
    return true;
}

}  // namespace devhost
