#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devhost {

// Why the open ELF file `descriptor` would crash the loader, or empty. The
// loader maps a library's segments as its program headers say, and a page
// mapped past the end of the file faults (SIGBUS) when it is touched, which
// the loader does before it can say anything: a file cut short, as a build
// still being written is, ends the process. What is not this machine's kind
// of ELF at all is left to the loader, which says so itself.
std::string elfImageProblem(int descriptor);

// Whether the file at `path` looks like a library a build has begun and not
// finished: empty, nothing but zeros where its header goes (a linker that
// sizes the file first and fills it later), the start of a header, or an
// ELF file cut short, be it only before its table of sections. A linker may pause longer than any
// quiet period between creating the file and writing it; such a file is waited for, not reported as
// broken.
bool looksHalfWritten(const std::string& path);

// The first name `wanted` accepts among the functions the ELF file
// `descriptor` defines and exports to other objects, as its section of
// dynamic symbols lists them; empty when there is none or that section
// cannot be read. The loader finds symbols through the dynamic segment
// instead; the two agree in every library a linker writes, and this is read
// only to explain what the loader did not find.
std::string exportedFunction(int descriptor, const std::function<bool(std::string_view)>& wanted);

// Every symbol the ELF file `descriptor` defines and exports (functions,
// objects, the linker's own such as _end), as `nm -D --defined-only` lists
// them; empty when its dynamic symbols cannot be read.
std::vector<std::string> exportedSymbols(int descriptor);

}  // namespace devhost
