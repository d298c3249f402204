/*
 * Checks and writes screenshot files, whose picture format comes from the path's suffix.
 * screenshotTargetProblem checks that suffix before the plug-in runs. writeScreenshot encodes with
 * the same suffix into memory first, so an encoding failure touches no file.
 */
#include "devhost/app/Screenshot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include "devhost/support/OutputFile.h"

namespace devhost {

namespace {

QByteArray formatOf(const QString& path) {
    // The suffix is lower-cased, so "shot.PNG" gives "png". "a.tar.gz" gives "gz", and a name
    // without a suffix gives an empty format.
    return QFileInfo(path).suffix().toLower().toLatin1();
}

}  // namespace

QString cannotWriteScreenshot(const QString& path, const QString& reason) {
    return "cannot write the screenshot to '" + path + "': " + reason;
}

QString screenshotTargetProblem(const QString& path) {
    const QString problem = outputFileProblem(path);
    if (!problem.isEmpty()) {
        return problem;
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
    // Encoding fails here before writeOutputFile is reached, so no file is created.
    if (!writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    return writeOutputFile(path, encoded, error);
}

}  // namespace devhost
