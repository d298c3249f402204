/*
 * Checks and writes the screenshot. The format is the path's suffix in lower case and must be one
 * the image writer supports; this check is added to the general output-file checks. The image is
 * encoded fully in memory first, so an encoder failure leaves no file. The bytes then go through
 * an opened output descriptor and are synced, and a file created here is removed if any step
 * fails.
 */
#include "devhost/Screenshot.h"

#include <unistd.h>

#include <cerrno>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include "devhost/OneLine.h"
#include "devhost/OutputFile.h"

namespace devhost {

namespace {

QByteArray formatOf(const QString& path) {
    return QFileInfo(path).suffix().toLower().toLatin1();
}

}  // namespace

QString screenshotTargetProblem(const QString& path) {
    const QString problem = outputFileProblem(path);
    if (!problem.isEmpty()) {
        return problem;
    }
    const QByteArray format = formatOf(path);
    // For example, 'shot.PNG' gives 'png' and passes when PNG is supported, while 'shot' gives an
    // empty format and is refused with the list of supported suffixes.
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

    bool created = false;
    const int descriptor = openOutputFile(path, created, error);
    if (descriptor < 0) {
        return false;
    }
    int writeError = 0;
    if (!writeAll(descriptor, encoded) || ::fsync(descriptor) != 0) {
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
