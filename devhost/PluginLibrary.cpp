#include "devhost/PluginLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "devhost/ElfImage.h"
#include "devhost/PluginGuard.h"

namespace devhost {

namespace {

std::string lastLoaderError() {
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

// A name without a folder would send dlopen along the system's library path;
// the host means the file in the current folder.
std::string asGiven(std::string path) {
    if (!path.empty() && path.find('/') == std::string::npos) {
        path.insert(0, "./");
    }
    return path;
}

// Why the file at `path` cannot be a library, or empty. It is opened without
// waiting (a FIFO would block the open) and its kind taken from the open
// descriptor, so dlopen never meets a pipe, a device or a folder.
std::string fileProblem(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        struct stat status {};
        return ::stat(path.c_str(), &status) != 0 ? "does not exist" : "cannot be opened";
    }
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    const std::string problem = regular ? elfImageProblem(descriptor) : std::string();
    ::close(descriptor);
    if (!regular) {
        return S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file";
    }
    return problem;
}

struct CodeSearch {
    const void* address;
    bool executable = false;
};

int findExecutableSegment(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<CodeSearch*>(data);
    const auto address = reinterpret_cast<ElfW(Addr)>(search->address);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address < start + segment.p_memsz) {
            search->executable = (segment.p_flags & PF_X) != 0;
            return 1;
        }
    }
    return 0;
}

// Whether `address` lies in a loaded segment that holds code. A symbol
// exported as data would crash the host when called.
bool isCode(const void* address) {
    CodeSearch search{address};
    dl_iterate_phdr(findExecutableSegment, &search);
    return search.executable;
}

}  // namespace

PluginLibrary::PluginLibrary(std::string path) : libraryPath(std::move(path)) {}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr && unloadOnDestruction) {
        dlclose(handle);
    }
}

bool PluginLibrary::load() {
    if (handle != nullptr) {
        return true;
    }
    const std::string path = asGiven(libraryPath);
    const std::string problem = fileProblem(path);
    if (!problem.empty()) {
        error = "plug-in library '" + libraryPath + "' " + problem;
        return false;
    }
    dlerror();
    void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        error = "cannot load plug-in library '" + libraryPath + "': " + lastLoaderError();
        return false;
    }
    void* symbol = dlsym(opened, "_getPlugin");
    if (symbol == nullptr) {
        error = "'" + libraryPath + "' is not a plug-in library: it has no _getPlugin entry point";
        dlclose(opened);
        return false;
    }
    if (!isCode(symbol)) {
        error = "'" + libraryPath + "' is not a plug-in library: its _getPlugin is not code";
        dlclose(opened);
        return false;
    }
    handle = opened;
    entryPoint = reinterpret_cast<EntryPoint>(symbol);
    error.clear();
    return true;
}

Quarn::Plugin* PluginLibrary::createPlugin(Quarn::PluginContext* context) {
    if (entryPoint == nullptr && !load()) {
        return nullptr;
    }
    Quarn::Plugin* plugin = nullptr;
    int status = 0;
    std::string fault;
    if (!guardPluginCall("_getPlugin", fault, [&] { status = entryPoint(context, &plugin); })) {
        error = fault;
        return nullptr;
    }
    if (plugin == nullptr) {
        error = "_getPlugin of '" + libraryPath + "' made no plug-in (status " +
                std::to_string(status) + ")";
    }
    return plugin;
}

}  // namespace devhost
