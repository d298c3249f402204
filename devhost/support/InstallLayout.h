#pragma once

#include <QString>

namespace devhost {

// Where the host finds the plug-in it loads by default and the plug-in's
// translations: relative to the host's own folder, so that an installed tree
// works wherever it was moved, and the build tree works as it stands. Each
// is the first of its installed and its built place that exists, or the
// installed place when neither does. They need a running QCoreApplication.
QString defaultPluginLibrary();
QString translationsFolder();

}  // namespace devhost
