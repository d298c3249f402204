#include "plugin/Plugin.h"

#include "host/PluginContext.h"

namespace Quarn {

Plugin::Plugin(PluginContext* context) : refCount(1), context(context), pluginInfo(nullptr) {}

Plugin::~Plugin() {}

// A count of zero or less means the object is being destroyed (or a caller
// gave back more than it held). Between the context's two notifications the
// context, or a message it publishes, may still reach the object: taking and
// giving back a reference then must not destroy it a second time.
std::int32_t Plugin::retain() {
    if (refCount <= 0) {
        return refCount;
    }
    return ++refCount;
}

std::int32_t Plugin::release() {
    if (refCount <= 0) {
        return refCount;
    }
    if (--refCount != 0) {
        return refCount;
    }
    destroyBetweenNotifications();
    return 0;
}

void Plugin::destroyBetweenNotifications() {
    // Read everything needed afterwards while the object still exists: the
    // address stays only as an identity for the context.
    PluginContext* const owner = context;
    Plugin* const self = this;
    // A plug-in made without a context (a bare object in a test or a tool)
    // has nobody to tell; it still destroys itself.
    if (owner != nullptr) {
        owner->pluginAboutToBeDeleted(self);
    }
    delete this;
    if (owner != nullptr) {
        owner->pluginDeleted(self);
    }
}

std::int32_t Plugin::getRefCount() {
    return refCount;
}

PluginInfo* Plugin::getPluginInfo() {
    return pluginInfo;
}

PluginContext* Plugin::getContext() {
    return context;
}

}  // namespace Quarn
