#pragma once

#include <string>

#include "devhost/support/FileIdentity.h"

namespace Quarn {
class Plugin;
class PluginContext;
}  // namespace Quarn

namespace devhost {

// A plug-in library opened the way the player opens one: with dlopen, through
// its one entry point _getPlugin.
class PluginLibrary {
public:
    using EntryPoint = int (*)(Quarn::PluginContext* context, Quarn::Plugin** out);

    // With `copyFolder`, load() copies the file there first and opens the
    // copy: the file can then be rebuilt (rewritten in place or replaced)
    // without touching the code the host runs, and a new build at the same
    // path is a library the loader has not met, not the image it has open.
    explicit PluginLibrary(std::string path, std::string copyFolder = std::string());
    // Unloads the library and removes its copy. Every object it made must be
    // gone by then.
    ~PluginLibrary();

    // The largest file load() copies: a copy costs its size in disk and
    // time, and no plug-in library comes near it.
    static constexpr long long kMaxCopyBytes = 1LL << 30;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Opens the library and finds _getPlugin. False with errorString() set
    // when the file is missing, cannot be copied, cannot be loaded or has no
    // entry point.
    bool load();

    // Calls _getPlugin. The plug-in with the creator's reference, or null
    // with errorString() set.
    Quarn::Plugin* createPlugin(Quarn::PluginContext* context);

    // Leaves the library loaded when this object goes: for a library whose
    // objects outlived their references, so their code stays mapped.
    void keepLoaded() { unloadOnDestruction = false; }

    // The entry point itself, once loaded; null before.
    EntryPoint entry() const { return entryPoint; }
    const std::string& path() const { return libraryPath; }
    // The file as load() copied it; nothing when it loads no copy.
    const FileIdentity& copiedFile() const { return copied; }
    const std::string& errorString() const { return error; }

private:
    void forgetCopy();

    std::string libraryPath;
    std::string copyFolder;
    std::string copyPath;  // the copy load() opened, while there is one
    FileIdentity copied;
    void* handle = nullptr;
    EntryPoint entryPoint = nullptr;
    std::string error;
    bool unloadOnDestruction = true;
};

}  // namespace devhost
