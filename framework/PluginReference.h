#pragma once

#include "plugin/Plugin.h"

namespace Quarn {

// One reference on a plug-in, held for a scope: taken when made, given back
// when it goes, on every way out. Whoever works through a borrowed pointer
// while calling out of its own code keeps the plug-in alive this way, since
// the call may give back every other reference on it.
class PluginReference {
public:
    explicit PluginReference(Plugin* plugin) : held(plugin) {
        if (held != nullptr) {
            held->retain();
        }
    }
    PluginReference(const PluginReference&) = delete;
    PluginReference& operator=(const PluginReference&) = delete;
    // May destroy the plug-in.
    ~PluginReference() {
        if (held != nullptr) {
            held->release();
        }
    }

    Plugin* get() const { return held; }

private:
    Plugin* const held;
};

}  // namespace Quarn
