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

}  // namespace devhost
