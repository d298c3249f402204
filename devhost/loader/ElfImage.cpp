#include "devhost/loader/ElfImage.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace devhost {

namespace {

bool readAt(int descriptor, void* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(descriptor, static_cast<char*>(into) + done, size - done,
                                      offset + static_cast<off_t>(done));
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Whether the ELF file `descriptor` ends before its table of sections. The
// loader never reads that table, which a linker writes last, after the debug
// information: a build stopped anywhere after its few loaded segments would
// load, and load again at each later pause, without the symbols a debugger
// looks for.
bool sectionTableCutShort(int descriptor, off_t size) {
    ElfW(Ehdr) header{};
    if (!readAt(descriptor, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_shoff == 0) {
        return false;
    }
    // More sections than the header can count keep their count elsewhere;
    // the table has one entry at least.
    const unsigned long long entries = std::max<ElfW(Half)>(header.e_shnum, 1);
    return header.e_shoff + entries * header.e_shentsize > static_cast<unsigned long long>(size);
}

}  // namespace

std::string elfImageProblem(int descriptor) {
    struct stat status {};
    ElfW(Ehdr) header{};
    if (::fstat(descriptor, &status) != 0 || !readAt(descriptor, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return std::string();
    }
    const auto size = static_cast<unsigned long long>(status.st_size);
    const unsigned long long tableEnd =
        header.e_phoff + static_cast<unsigned long long>(header.e_phnum) * sizeof(ElfW(Phdr));
    const std::string cut = "is cut short (a build still being written?): ";
    if (header.e_phoff > size || tableEnd > size) {
        return cut + "its program headers reach past its end";
    }
    for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!readAt(descriptor, &segment, sizeof segment,
                    static_cast<off_t>(header.e_phoff + i * sizeof(ElfW(Phdr))))) {
            return cut + "its program headers cannot be read";
        }
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
            return cut + "its segment " + std::to_string(i) + " reaches past its end";
        }
    }
    return std::string();
}

bool looksHalfWritten(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    unsigned char start[sizeof(ElfW(Ehdr))] = {};
    bool half = false;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(status.st_size, sizeof start));
        const bool read = readAt(descriptor, start, length, 0);
        const bool zeros =
            std::all_of(start, start + length, [](unsigned char c) { return c == 0; });
        const bool headerStart =
            length < sizeof start &&
            std::memcmp(start, ELFMAG, std::min<std::size_t>(length, SELFMAG)) == 0;
        half = read && (zeros || headerStart || !elfImageProblem(descriptor).empty() ||
                        sectionTableCutShort(descriptor, status.st_size));
    }
    ::close(descriptor);
    return half;
}

}  // namespace devhost
