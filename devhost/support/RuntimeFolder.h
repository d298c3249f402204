#pragma once

#include <QString>

namespace devhost {

// The toolkit keeps runtime files in XDG_RUNTIME_DIR and, where a session
// gives none (as root, or under a bare CI job), makes a folder of its own in
// the temporary folder and leaves it there. Without one, the host makes a
// private folder for the run and removes it when the run ends.
class RuntimeFolder {
public:
    RuntimeFolder();
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    QString made;
};

}  // namespace devhost
