/*
 * Builds, for a benchmark, a context whose live list holds `size` stub plug-ins, each with its own
 * record of three interface names. The third name is "bench.Wanted" for the last plug-in only. The
 * stubs answer every interface query with code 3, and so does the context for every creation; the
 * context's deletion hooks return 0. The two vectors own the records and plug-ins, while the
 * context's list and each plug-in hold plain pointers to them.
 */
#pragma once

// A context holding `size` live plug-ins, each with a record of three
// interface names; only the last one offers "bench.Wanted", so a query for it
// filters every record.

#include <memory>
#include <string>
#include <vector>

#include "framework/ListEditing.h"
#include "framework/PluginQuery.h"

namespace benchsupport {

class PopulationContext : public Quarn::PluginContext {
public:
    std::int32_t createPlugin(Quarn::PluginInfo*, Quarn::Plugin**) override { return 3; }
    std::int32_t pluginAboutToBeDeleted(Quarn::Plugin*) override { return 0; }
    std::int32_t pluginDeleted(Quarn::Plugin*) override { return 0; }
};

class PopulationPlugin : public Quarn::Plugin {
public:
    using Quarn::Plugin::Plugin;
    std::int32_t queryInterface(const Quarn::String&, void** out) override {
        *out = nullptr;
        return 3;
    }
};

struct PluginPopulation {
    explicit PluginPopulation(int size) {
        for (int i = 0; i < size; ++i) {
            auto record = std::make_unique<Quarn::PluginInfo>();
            for (const std::string& name :
                 {std::string("bench.Interface.A"), std::string("bench.Interface.B"),
                  i == size - 1 ? std::string("bench.Wanted") : std::string("bench.Interface.C")}) {
                Quarn::appendToList(record->interfaceNames, Quarn::String(name.c_str()));
            }
            auto plugin = std::make_unique<PopulationPlugin>(&context);
            plugin->setPluginInfo(record.get());
            Quarn::appendToList<Quarn::Plugin*>(context.livePlugins, plugin.get());
            records.push_back(std::move(record));
            plugins.push_back(std::move(plugin));
        }
    }
    ~PluginPopulation() {
        for (auto& record : records) {
            Quarn::clearDestroyingValues(record->interfaceNames);
        }
    }

    // Declared first so it is destroyed last, after the plug-ins that were given its address.
    PopulationContext context;
    std::vector<std::unique_ptr<Quarn::PluginInfo>> records;
    std::vector<std::unique_ptr<PopulationPlugin>> plugins;
};

}  // namespace benchsupport
