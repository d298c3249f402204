/*
 * Locates the default plug-in library and its translations folder relative to the running
 * program's own folder, and lists where a plug-in's translation file may be found. firstThatExists
 * resolves each pair of relative paths against QCoreApplication::applicationDirPath, so a
 * QCoreApplication must already exist. translationFiles derives a name stem from the library's
 * file name and, for the default plug-in only, puts the translations folder first in the list.
 */
#include "devhost/support/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace devhost {

namespace {

QString firstThatExists(const char* installed, const char* built) {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString installedPath =
        QDir::cleanPath(here.absoluteFilePath(QString::fromUtf8(installed)));
    const QString builtPath = QDir::cleanPath(here.absoluteFilePath(QString::fromUtf8(built)));
    // The built path wins only when the installed one is missing and the built one exists; when
    // neither exists, the installed path is returned.
    if (!QFileInfo::exists(installedPath) && QFileInfo::exists(builtPath)) {
        return builtPath;
    }
    return installedPath;
}

}  // namespace

QString defaultPluginLibrary() {
    return firstThatExists(FILEINFO_INSTALLED_PLUGIN, FILEINFO_BUILT_PLUGIN);
}

QString translationsFolder() {
    return firstThatExists(FILEINFO_INSTALLED_TRANSLATIONS, FILEINFO_BUILT_TRANSLATIONS);
}

QStringList translationFiles(const QString& library, const QString& language) {
    const QFileInfo file(library);
    QString stem = file.fileName();
    // For "libFileInfoPlugin.so.1" and language "de", the stem becomes "FileInfoPlugin" and the
    // name "FileInfoPlugin_de.qm"; a file name whose ".so" is at index 0 keeps its whole name.
    if (stem.startsWith("lib")) {
        stem.remove(0, 3);
    }
    const int suffix = stem.indexOf(".so");
    if (suffix > 0) {
        stem.truncate(suffix);
    }
    const QString name = stem + "_" + language + ".qm";
    QStringList files = {file.path() + "/" + name, file.path() + "/translations/" + name};
    // Only file names are compared, so the default plug-in's name in any folder counts as the
    // default plug-in.
    if (file.fileName() == QFileInfo(defaultPluginLibrary()).fileName()) {
        files.prepend(translationsFolder() + "/fileinfo_" + language + ".qm");
    }
    return files;
}

}  // namespace devhost
