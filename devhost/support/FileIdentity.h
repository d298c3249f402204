#pragma once

#include <sys/stat.h>

#include <string>

namespace devhost {

// What tells one build of a file from another at the same path: a new file
// renamed over it has another inode, one rewritten in place another size or
// time of change. All zero when there is no file.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // nanoseconds
    long long changed = 0;

    static FileIdentity of(const struct stat& status) {
        FileIdentity identity;
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.size = status.st_size;
        identity.modified = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
        identity.changed = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
        return identity;
    }
    static FileIdentity ofPath(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? of(status) : FileIdentity();
    }

    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

}  // namespace devhost
