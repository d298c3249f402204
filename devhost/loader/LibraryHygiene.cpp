/*
 * Checks a built plug-in library in two ways. One reads the library's dynamic symbols through
 * ElfImage and drops the entry point's name. The other loads and unloads the library in this
 * process, then scans /proc/self/maps for a mapping whose device and inode match the file's stat.
 */
#include "devhost/loader/LibraryHygiene.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "devhost/loader/ElfImage.h"

namespace devhost {

std::vector<std::string> exportsBesidesTheEntryPoint(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return {};
    }
    std::vector<std::string> names = exportedSymbols(descriptor);
    ::close(descriptor);
    // Only the exact name _getPlugin is removed, so an entry point exported under its C++ name
    // stays in the list.
    names.erase(std::remove(names.begin(), names.end(), "_getPlugin"), names.end());
    return names;
}

bool staysMappedAfterUnloading(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        return false;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    // A mapping of the same file: its device and inode stand in each line of
    // the maps ("… 08:01 1234 /path").
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device;
        unsigned long long inode = 0;
        fields >> range >> permissions >> offset >> device >> inode;
        unsigned major = 0;
        unsigned minor = 0;
        // The device field is hexadecimal major:minor, so "08:01" gives major 8 and minor 1, which
        // makedev joins to compare with st_dev.
        if (inode == file.st_ino && std::sscanf(device.c_str(), "%x:%x", &major, &minor) == 2 &&
            makedev(major, minor) == file.st_dev) {
            return true;
        }
    }
    return false;
}

}  // namespace devhost
