#pragma once

namespace devhost {

// Makes sure descriptors 0, 1 and 2 are taken before anything else opens
// one. A program started with one of them closed would otherwise hand that
// number to the next file or socket it opens, and its rows, a plug-in's
// printing or a trace would go there. A closed one is taken by /dev/null
// opened for reading only: reading it ends at once, writing to it fails
// (EBADF), so output asked for on a closed stdout is a write that fails, not
// a success that wrote nothing. Called first thing in main.
void reserveStandardDescriptors();

}  // namespace devhost
