#include "devhost/loader/ElfImage.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// The section `index` of the ELF file `descriptor` whose header is `header`.
bool readSection(int descriptor, const ElfW(Ehdr) & header, std::size_t index,
                 ElfW(Shdr) & section) {
    return index < header.e_shnum &&
           readAt(descriptor, &section, sizeof section,
                  static_cast<off_t>(header.e_shoff + index * sizeof(ElfW(Shdr))));
}

// The contents of `section`, when it lies within a file of `size` bytes and
// takes no more than a library's table of symbols ever does: a file that
// claims gigabytes for one is not read into memory for a message.
bool readContents(int descriptor, const ElfW(Shdr) & section, off_t size,
                  std::vector<char>& contents) {
    constexpr unsigned long long kMaxBytes = 64ULL << 20;
    const auto end = static_cast<unsigned long long>(size);
    if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxBytes || section.sh_offset > end ||
        section.sh_size > end - section.sh_offset) {
        return false;
    }
    contents.resize(section.sh_size);
    return readAt(descriptor, contents.data(), contents.size(),
                  static_cast<off_t>(section.sh_offset));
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

namespace {

// Calls `each` with every symbol the ELF file `descriptor` defines and
// exports to other objects, as its section of dynamic symbols lists them,
// until `each` answers false. False when that section cannot be read.
bool forEachExport(int descriptor,
                   const std::function<bool(std::string_view name, unsigned type)>& each) {
    struct stat status {};
    ElfW(Ehdr) header{};
    if (::fstat(descriptor, &status) != 0 || !readAt(descriptor, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_shoff == 0 || header.e_shentsize != sizeof(ElfW(Shdr))) {
        return false;
    }
    // A library has one table of dynamic symbols, its names in the section
    // it links to.
    ElfW(Shdr) symbols{};
    std::size_t index = 1;
    while (readSection(descriptor, header, index, symbols) && symbols.sh_type != SHT_DYNSYM) {
        ++index;
    }
    ElfW(Shdr) names{};
    std::vector<char> symbolBytes;
    std::vector<char> nameBytes;
    if (symbols.sh_type != SHT_DYNSYM || !readSection(descriptor, header, symbols.sh_link, names) ||
        names.sh_type != SHT_STRTAB ||
        !readContents(descriptor, symbols, status.st_size, symbolBytes) ||
        !readContents(descriptor, names, status.st_size, nameBytes)) {
        return false;
    }
    // Every name then ends within the table, the last one included.
    nameBytes.push_back('\0');
    for (std::size_t at = 0; at + sizeof(ElfW(Sym)) <= symbolBytes.size();
         at += sizeof(ElfW(Sym))) {
        ElfW(Sym) symbol{};
        std::memcpy(&symbol, symbolBytes.data() + at, sizeof symbol);
        // These fields are packed alike in either class of ELF file.
        const unsigned binding = ELF64_ST_BIND(symbol.st_info);
        const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
        if (symbol.st_shndx == SHN_UNDEF ||
            (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
            (visibility != STV_DEFAULT && visibility != STV_PROTECTED) || symbol.st_name == 0 ||
            symbol.st_name >= nameBytes.size()) {
            continue;
        }
        if (!each(std::string_view(nameBytes.data() + symbol.st_name),
                  ELF64_ST_TYPE(symbol.st_info))) {
            break;
        }
    }
    return true;
}

}  // namespace

std::string exportedFunction(int descriptor, const std::function<bool(std::string_view)>& wanted) {
    std::string found;
    forEachExport(descriptor, [&](std::string_view name, unsigned type) {
        if ((type == STT_FUNC || type == STT_GNU_IFUNC) && wanted(name)) {
            found = std::string(name);
            return false;
        }
        return true;
    });
    return found;
}

std::vector<std::string> exportedSymbols(int descriptor) {
    std::vector<std::string> found;
    forEachExport(descriptor, [&](std::string_view name, unsigned) {
        found.emplace_back(name);
        return true;
    });
    return found;
}

}  // namespace devhost
