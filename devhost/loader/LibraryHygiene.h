#pragma once

#include <string>
#include <vector>

namespace devhost {

// What a plug-in library built as the package's helpers build it has right,
// and a hand-made build often has not.

// The symbols the library at `path` exports besides its entry point: a
// player that loads several plug-ins binds one library's symbols to
// another's (inline functions, typeinfo, a dependency's error categories),
// and a GNU-unique one keeps the library loaded for good. Empty when there
// are none, or the file cannot be read.
std::vector<std::string> exportsBesidesTheEntryPoint(const std::string& path);

// Loads the library at `path`, unloads it again, and answers whether any of
// it is still mapped then (a player that unloads plug-ins cannot). Runs the
// library's static constructors and destructors in this process: call it in
// a process of its own. False when it cannot be loaded (the run says why
// elsewhere).
bool staysMappedAfterUnloading(const std::string& path);

}  // namespace devhost
