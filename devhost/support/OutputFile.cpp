#include "devhost/support/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "devhost/support/OneLine.h"

namespace devhost {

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

int openOutputFile(const QString& path, bool& created, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    created = true;
    int descriptor = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        created = false;
        descriptor = ::open(name.constData(), flags);
    }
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
    if (::ftruncate(descriptor, 0) != 0) {
        error = systemError(errno);
        ::close(descriptor);
        if (created) {
            ::unlink(name.constData());
        }
        return -1;
    }
    return descriptor;
}

bool writeAll(int descriptor, const QByteArray& bytes) {
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written,
                                      static_cast<std::size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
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
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stdout) == size;
    return std::fflush(stdout) == 0 && written;
}

bool writeOutputFile(const QString& path, const QByteArray& bytes, QString& error) {
    bool created = false;
    const int descriptor = openOutputFile(path, created, error);
    if (descriptor < 0) {
        return false;
    }
    int writeError = 0;
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0) {
        writeError = errno != 0 ? errno : EIO;
    }
    if (::close(descriptor) != 0 && writeError == 0) {
        writeError = errno;
    }
    if (writeError != 0) {
        error = systemError(writeError);
        if (created) {
            ::unlink(QFile::encodeName(path).constData());
        }
        return false;
    }
    return true;
}

}  // namespace devhost
