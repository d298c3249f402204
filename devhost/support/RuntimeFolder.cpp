/*
 * Ensures the toolkit has an XDG_RUNTIME_DIR. When the environment gives a non-empty one, nothing
 * is done. Otherwise the constructor creates a private temporary folder, exports it, and registers
 * it for a forced stop; the destructor removes it and unregisters it.
 */
#include "devhost/support/RuntimeFolder.h"

#include <cstdlib>

#include <QDir>
#include <QFile>

#include "devhost/support/FileName.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

RuntimeFolder::RuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    // An empty value counts as unset, so a folder is made for it.
    if (given != nullptr && given[0] != '\0') {
        return;
    }
    // mkdtemp makes it readable by its owner only, as the toolkit wants.
    QByteArray pattern = encodeFileName(QDir::tempPath() + "/devhost-runtime-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    made = decodeFileName(pattern);
    // The variable is set only after mkdtemp succeeds; on failure the environment stays as it was.
    removeOnForcedStop(pattern.toStdString());
    ::setenv("XDG_RUNTIME_DIR", pattern.constData(), 1);
}

RuntimeFolder::~RuntimeFolder() {
    // made is empty when the constructor returned early, so a folder supplied by the environment
    // is never removed.
    if (!made.isEmpty()) {
        QDir(made).removeRecursively();
        forgetOnForcedStop(encodeFileName(made).toStdString());
    }
}

}  // namespace devhost
