/*
 * Keeps a record per plug-in type, pairing a heap-held `PluginInfo` with its factory, and makes
 * plug-ins by matching the caller's info pointer against those records. `createPlugin` wraps
 * `makePlugin` only to report the outcome to the host events. `makePlugin` bounds how deeply
 * factories may nest, then puts each new plug-in on the live list under `pluginLock`. The deletion
 * callbacks append to `received` in arrival order, and the first of them takes the plug-in off the
 * live list.
 */
#include "devhost/context/DevPluginContext.h"

#include <algorithm>

#include <boost/thread/lock_guard.hpp>

#include "framework/ListEditing.h"
#include "plugin/Plugin.h"

namespace devhost {

// Kept tombstones are freed first; each record's interface-name list is then cleared before the
// records themselves go.
DevPluginContext::~DevPluginContext() {
    for (Quarn::Plugin* tombstone : tombstones) {
        delete tombstone;
    }
    for (Record& record : records) {
        Quarn::clearDestroyingValues(record.info->interfaceNames);
    }
}

Quarn::PluginInfo* DevPluginContext::registerPlugin(const std::vector<std::string>& interfaceNames,
                                                    Factory factory) {
    auto info = std::make_unique<Quarn::PluginInfo>();
    Record record{nullptr, std::move(factory)};
    for (const std::string& name : interfaceNames) {
        Quarn::appendToList(info->interfaceNames, Quarn::String(name.c_str()));
    }
    // The pointer stays valid after `records` grows, because the vector moves only the
    // `unique_ptr`, not the info it owns.
    Quarn::PluginInfo* added = info.get();
    record.info = std::move(info);

    boost::lock_guard<boost::recursive_mutex> guard(pluginLock);
    records.push_back(std::move(record));
    Quarn::appendToList(knownPlugins, added);
    return added;
}

std::int32_t DevPluginContext::createPlugin(Quarn::PluginInfo* info, Quarn::Plugin** out) {
    const std::int32_t status = makePlugin(info, out);
    if (hostEvents.active()) {
        // `*out` is read only on status 0, since `makePlugin` leaves it as the caller passed it on
        // failure.
        Quarn::Plugin* made = status == 0 ? *out : nullptr;
        hostEvents.report({HostEvent::ContextCall, made,
                           "createPlugin(" + describe(info) + ") = " + std::to_string(status),
                           made != nullptr ? made->getRefCount() : -1});
    }
    return status;
}

std::int32_t DevPluginContext::makePlugin(Quarn::PluginInfo* info, Quarn::Plugin** out) {
    if (out == nullptr) {
        return 1;
    }
    const auto known = std::find_if(records.begin(), records.end(),
                                    [&](const Record& r) { return r.info.get() == info; });
    if (known == records.end()) {
        return 3;
    }
    // The flag resets only at the outermost call, so a refusal deep inside stays visible after the
    // whole chain returns.
    if (creationDepth == 0) {
        tooDeep = false;
    }
    // The outermost call sees depth 0; the ninth nested call sees 8 and is refused with 4.
    if (creationDepth >= kMaxCreationDepth) {
        tooDeep = true;
        return 4;
    }
    // The destructor undoes the increment even when the factory throws, so a later creation starts
    // at the right depth.
    struct Nesting {
        int& depth;
        explicit Nesting(int& depth) : depth(++depth) {}
        ~Nesting() { --depth; }
    };
    Quarn::Plugin* plugin = nullptr;
    {
        const Nesting nesting(creationDepth);
        plugin = known->factory(this);
    }
    if (plugin == nullptr) {
        return 2;
    }
    plugin->setPluginInfo(info);
    {
        boost::lock_guard<boost::recursive_mutex> guard(pluginLock);
        Quarn::appendToList(livePlugins, plugin);
    }
    *out = plugin;
    return 0;
}

std::int32_t DevPluginContext::pluginAboutToBeDeleted(Quarn::Plugin* plugin) {
    // `isLive` turns false from this point on, while `wasDeleted` waits for `pluginDeleted`.
    received.push_back({Notification::AboutToBeDeleted, plugin});
    {
        boost::lock_guard<boost::recursive_mutex> guard(pluginLock);
        Quarn::removeFromList(livePlugins, plugin);
    }
    if (hostEvents.active()) {
        hostEvents.report({HostEvent::ContextCall, plugin, "pluginAboutToBeDeleted", 0});
    }
    return 0;
}

std::int32_t DevPluginContext::pluginDeleted(Quarn::Plugin* plugin) {
    received.push_back({Notification::Deleted, plugin});
    if (hostEvents.active()) {
        hostEvents.report({HostEvent::ContextCall, plugin, "pluginDeleted", -1});
    }
    return 0;
}

void DevPluginContext::buryTombstone(Quarn::Plugin* tombstone) {
    tombstones.push_back(tombstone);
}

std::string DevPluginContext::describe(const Quarn::PluginInfo* info) const {
    std::string names;
    // Matching against the records first means an unknown info pointer yields an empty string and
    // is never dereferenced.
    for (const Record& record : records) {
        if (record.info.get() != info) {
            continue;
        }
        for (auto* node = info->interfaceNames.head; node != nullptr; node = node->next) {
            names += (names.empty() ? "" : ", ") + node->value.toStdString();
        }
    }
    return names;
}

bool DevPluginContext::wasDeleted(const void* plugin) const {
    return std::find(received.begin(), received.end(),
                     Notification{Notification::Deleted, plugin}) != received.end();
}

bool DevPluginContext::isLive(const Quarn::Plugin* plugin) const {
    for (auto* node = livePlugins.head; node != nullptr; node = node->next) {
        if (node->value == plugin) {
            return true;
        }
    }
    return false;
}

}  // namespace devhost
