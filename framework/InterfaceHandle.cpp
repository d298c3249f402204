#include "framework/InterfaceHandle.h"

namespace Quarn {

InterfaceHandle::InterfaceHandle(const String& id) : id(id), plugin(nullptr), iface(nullptr) {}

InterfaceHandle::~InterfaceHandle() {
    // Emptied before the reference goes: whatever the release sets off (the
    // serving plug-in's destructor, the context's notifications, a message
    // they publish) finds an empty handle, never one whose plug-in is being
    // destroyed.
    Plugin* const held = plugin;
    plugin = nullptr;
    iface = nullptr;
    if (held != nullptr) {
        held->release();
    }
    id.clear();
}

}  // namespace Quarn
