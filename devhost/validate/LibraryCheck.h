#pragma once

#include <string>
#include <vector>

namespace devhost {

// What the validator finds of the plug-in library itself, before its cases:
// symbols exported besides the entry point, and whether it stays loaded
// once unloaded. Each finding is one line (a warning, or a failure under
// --strict); none when the library is built as it should be.
std::vector<std::string> libraryFindings(const std::string& library);

}  // namespace devhost
