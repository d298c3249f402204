#pragma once

#include <QString>
#include <QStringList>

namespace devhost {

// Where the host finds the plug-in it loads by default and the plug-in's
// translations: relative to the host's own folder, so that an installed tree
// works wherever it was moved, and the build tree works as it stands. Each
// is the first of its installed and its built place that exists, or the
// installed place when neither does. They need a running QCoreApplication.
QString defaultPluginLibrary();
QString translationsFolder();

// Where a plug-in library's own translation into `language` may be, in the
// order they are looked at: for `path/libName.so`, `path/Name_LANG.qm`, then
// `path/translations/Name_LANG.qm`; for the project's plug-in
// (libFileInfoPlugin.so), its own translations folder first
// (fileinfo_LANG.qm).
QStringList translationFiles(const QString& library, const QString& language);

}  // namespace devhost
