#pragma once

// The one function a plug-in library exports: the player finds it by this
// name, with C linkage, and calls it to make the library's plug-in object.
// Include this header in the file that defines it, so that the definition
// must match:
//
//   #include "plugin/EntryPoint.h"
//
//   QUARN_PLUGIN_ENTRY_POINT int _getPlugin(Quarn::PluginContext* context,
//                                           Quarn::Plugin** out) noexcept {
//       *out = nullptr;
//       try {
//           *out = new MyPlugin(context);
//       } catch (...) {
//       }
//       return 0;
//   }
//
// Built with the Quarn package's quarn_add_plugin() (or any module that
// links Quarn::Framework), the library exports this function and nothing
// else.

#include "plugin/Plugin.h"

namespace Quarn {
class PluginContext;
}  // namespace Quarn

// Exported whatever the library's default visibility: the one symbol the
// player looks for.
#define QUARN_PLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))

// Makes the library's plug-in object for `context`, the player's plug-in
// context, which the object keeps (Quarn::Plugin's constructor takes it) and
// which outlives it.
//
// `out`: where the object goes. On return *out holds the object's
// Quarn::Plugin part, or null when no object was made (an allocation that
// failed, a host the plug-in cannot serve). The object comes with one
// reference, the creator's: the caller owns it and gives it back with
// release() when done with the object. A plug-in that shows a window
// usually holds a second reference of its own until the window closes, so
// a new object's getRefCount() may be 2.
//
// Returns 0, always: the player reads the outcome from *out. Nothing may be
// thrown out of it (declare it noexcept): the player is C code at this edge,
// and an exception would end its process.
QUARN_PLUGIN_ENTRY_POINT int _getPlugin(Quarn::PluginContext* context,
                                        Quarn::Plugin** out) noexcept;
