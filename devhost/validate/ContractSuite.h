#pragma once

#include <vector>

#include "devhost/validate/CaseRunner.h"

namespace devhost {

// The host's own cases, run against any plug-in with no scenario of its
// author's: they check the contract (references, destruction, the window
// shown after each message, no exception), not what the window shows. Each
// playback message alone and in every order; repeated messages; closing
// and reopening; the creator letting go first; no BasicPlayback; no
// streams; 10,000 streams; hostile names (empty, 1 MB, control characters,
// bytes that are not UTF-8); a message during the window's close. Named
// "suite/...".
std::vector<ValidationCase> contractSuite();

}  // namespace devhost
