#pragma once

namespace devhost {

// What the host's exit status says: the run went well (or was stopped by a
// signal, in order), the plug-in misbehaved, or the input was bad.
constexpr int kDone = 0;
constexpr int kPluginFailed = 1;
constexpr int kBadInput = 2;

}  // namespace devhost
