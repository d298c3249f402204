#include "devhost/Screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include "devhost/OneLine.h"

namespace devhost {

namespace {

QByteArray formatOf(const QString& path) {
    return QFileInfo(path).suffix().toLower().toLatin1();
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
            return false;
        }
        written += count;
    }
    return true;
}

}  // namespace

QString screenshotTargetProblem(const QString& path) {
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
    const QByteArray format = formatOf(path);
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        QStringList known;
        for (const QByteArray& each : QImageWriter::supportedImageFormats()) {
            known << QString::fromLatin1(each);
        }
        return "its suffix names no picture format the host writes (" + known.join(", ") + ")";
    }
    return QString();
}

bool writeScreenshot(const QImage& image, const QString& path, QString& error) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, formatOf(path));
    if (!writer.write(image)) {
        error = writer.errorString();
        return false;
    }

    const QByteArray name = QFile::encodeName(path);
    // Without waiting, so that a FIFO put there meanwhile cannot block; the
    // descriptor is checked before anything is written.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool created = true;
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
        writeError = errno != 0 ? errno : EIO;
    }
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
