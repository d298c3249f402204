#include "devhost/loader/PluginLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "devhost/loader/ElfImage.h"
#include "devhost/loader/PluginGuard.h"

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

// Opens the file at `path` for reading without waiting (a FIFO would block
// the open) and takes its kind from the open descriptor, so that neither
// dlopen nor a copy ever meets a pipe, a device or a folder. The descriptor,
// or -1 with `problem` set.
int openRegularFile(const std::string& path, struct stat& status, std::string& problem) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        problem = ::stat(path.c_str(), &status) != 0 ? "does not exist" : "cannot be opened";
        return -1;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file";
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Why the file at `path` cannot be a library, or empty.
std::string fileProblem(const std::string& path) {
    struct stat status {};
    std::string problem;
    const int descriptor = openRegularFile(path, status, problem);
    if (descriptor >= 0) {
        problem = elfImageProblem(descriptor);
        ::close(descriptor);
    }
    return problem;
}

// Copies the library at `from` to the new file `to`, as much of it as there
// was when it was opened (a build still writing it is seen again once it
// settles), and tells which build of it that was. Empty, or why it could
// not.
std::string copyLibrary(const std::string& from, const std::string& to, FileIdentity& copied) {
    struct stat status {};
    std::string problem;
    const int source = openRegularFile(from, status, problem);
    if (source < 0) {
        return problem;
    }
    copied = FileIdentity::of(status);
    if (status.st_size > PluginLibrary::kMaxCopyBytes) {
        ::close(source);
        return "is larger than " + std::to_string(PluginLibrary::kMaxCopyBytes >> 20) + " MiB";
    }
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) {
        problem = "cannot be copied to '" + to + "': " + std::strerror(errno);
        ::close(source);
        return problem;
    }
    // Only the data is copied and the holes are left holes: a sparse file
    // of a gigabyte would otherwise cost a gigabyte of the temporary
    // folder, and its writing would hold up the host as long.
    off_t at = 0;
    off_t length = status.st_size;
    while (problem.empty() && at < length) {
        const off_t data = ::lseek(source, at, SEEK_DATA);
        if (data < 0) {
            // A hole to the end, unless the file got shorter meanwhile.
            struct stat now {};
            length = ::fstat(source, &now) == 0 ? std::min(length, now.st_size) : at;
            break;
        }
        off_t hole = ::lseek(source, data, SEEK_HOLE);
        if (hole <= data || hole > length) {
            hole = length;
        }
        at = data;
        while (at < hole) {
            off_t from = at;
            const ssize_t sent =
                ::lseek(target, at, SEEK_SET) == at
                    ? ::sendfile(target, source, &from, static_cast<std::size_t>(hole - at))
                    : -1;
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0) {
                problem = "cannot be copied to '" + to + "': " + std::strerror(errno);
            }
            if (sent <= 0) {
                length = at;  // or shorter than it was: the build is still writing it
                break;
            }
            at += sent;
        }
    }
    ::close(source);
    if (problem.empty() && ::ftruncate(target, length) != 0) {
        problem = "cannot be copied to '" + to + "': " + std::strerror(errno);
    }
    if (::close(target) != 0 && problem.empty()) {
        problem = "cannot be copied to '" + to + "': " + std::strerror(errno);
    }
    if (!problem.empty()) {
        ::unlink(to.c_str());
    }
    return problem;
}

// `text` with every `from` in it written as `to`: the loader's messages name
// the copy, the user knows the library by its own name.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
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

// Whether `symbol` is the name a C++ compiler gives a function called
// _getPlugin, whatever its parameters: _Z10_getPlugin... at the top level,
// _ZN...10_getPluginE... in a namespace. That is the entry point of a library
// whose author left out extern "C". Such names are letters, digits and
// underscores, and short: nothing else from the file reaches the message.
bool isCppEntryPoint(std::string_view symbol) {
    constexpr std::string_view name = "_getPlugin";
    constexpr std::string_view topLevel = "_Z10_getPlugin";
    constexpr std::size_t kMaxLength = 1024;
    if (symbol.size() > kMaxLength || !std::all_of(symbol.begin(), symbol.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_';
        })) {
        return false;
    }
    if (symbol.substr(0, topLevel.size()) == topLevel) {
        return symbol.size() > topLevel.size();  // its parameters follow
    }
    if (symbol.substr(0, 3) != "_ZN") {
        return false;
    }
    // Each scope, then the function, as its length and its name.
    symbol.remove_prefix(3);
    std::string_view last;
    while (!symbol.empty() && std::isdigit(static_cast<unsigned char>(symbol.front()))) {
        std::size_t length = 0;
        std::size_t digits = 0;
        while (digits < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[digits]))) {
            length = length * 10 + static_cast<std::size_t>(symbol[digits] - '0');
            if (length > symbol.size()) {
                return false;
            }
            ++digits;
        }
        if (length == 0 || symbol.size() - digits < length) {
            return false;
        }
        last = symbol.substr(digits, length);
        symbol.remove_prefix(digits + length);
    }
    return last == name && symbol.size() > 1 && symbol.front() == 'E';
}

// The C++ name under which the library at `path` exports its _getPlugin, or
// empty.
std::string cppEntryPoint(const std::string& path) {
    struct stat status {};
    std::string problem;
    const int descriptor = openRegularFile(path, status, problem);
    if (descriptor < 0) {
        return std::string();
    }
    std::string name = exportedFunction(descriptor, isCppEntryPoint);
    ::close(descriptor);
    return name;
}

}  // namespace

PluginLibrary::PluginLibrary(std::string path, std::string copyFolder)
    : libraryPath(std::move(path)), copyFolder(std::move(copyFolder)) {}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr && unloadOnDestruction) {
        dlclose(handle);
    }
    // A library kept loaded keeps its mapping when its file goes.
    if (!copyPath.empty()) {
        ::unlink(copyPath.c_str());
    }
}

bool PluginLibrary::load() {
    if (handle != nullptr) {
        return true;
    }
    std::string path = asGiven(libraryPath);
    if (!copyFolder.empty()) {
        static unsigned copies = 0;
        const std::string copy =
            copyFolder + "/" + std::to_string(++copies) + "-" + path.substr(path.rfind('/') + 1);
        const std::string problem = copyLibrary(path, copy, copied);
        if (!problem.empty()) {
            error = "plug-in library '" + libraryPath + "' " + problem;
            return false;
        }
        copyPath = copy;
        path = copy;
    }
    const std::string problem = fileProblem(path);
    if (!problem.empty()) {
        error = "plug-in library '" + libraryPath + "' " + problem;
        return false;
    }
    dlerror();
    void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        error = "cannot load plug-in library '" + libraryPath +
                "': " + replaced(lastLoaderError(), path, libraryPath);
        forgetCopy();
        return false;
    }
    void* symbol = dlsym(opened, "_getPlugin");
    if (symbol == nullptr) {
        // Read from the file just opened, the copy when there is one: the
        // library's own file may already be another build.
        const std::string cppName = cppEntryPoint(path);
        error =
            cppName.empty()
                ? "'" + libraryPath + "' is not a plug-in library: it has no _getPlugin entry point"
                : "'" + libraryPath + "' exports _getPlugin only under its C++ name " + cppName +
                      ": declare it extern \"C\"";
        dlclose(opened);
        forgetCopy();
        return false;
    }
    if (!isCode(symbol)) {
        error = "'" + libraryPath + "' is not a plug-in library: its _getPlugin is not code";
        dlclose(opened);
        forgetCopy();
        return false;
    }
    handle = opened;
    entryPoint = reinterpret_cast<EntryPoint>(symbol);
    error.clear();
    return true;
}

void PluginLibrary::forgetCopy() {
    if (!copyPath.empty()) {
        ::unlink(copyPath.c_str());
        copyPath.clear();
    }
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
