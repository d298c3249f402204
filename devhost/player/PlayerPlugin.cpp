/*
 * Player plug-in that answers the playback interfaces from a shared, read-only PlayerModel. At
 * each request, queryInterface hands out either the plug-in's own interfaces or its
 * ReportedPlayback wrapper, chosen by whether the host's events are active at that moment.
 * Reference counting goes through Quarn::Plugin. When the context keeps tombstones, though, the
 * last release keeps the object and marks it as a tombstone. From then on every lookup answers
 * with nothing, and each call can still be reported.
 */
#include "devhost/player/PlayerPlugin.h"

#include <utility>

#include "devhost/context/DevPluginContext.h"
#include "framework/ListEditing.h"
#include "framework/StringFill.h"
#include "host/InterfaceNames.h"

namespace devhost {

namespace {

// A missing output answers 1 and leaves nothing filled; otherwise the text goes in through Quarn's
// fill and the answer is 0.
std::int32_t answer(Quarn::String* out, const std::string& text) {
    if (out == nullptr) {
        return 1;
    }
    Quarn::fillString(*out, text);
    return 0;
}

}  // namespace

// `hostContext` is null when the context is not the development host's. `events` is then null too,
// so reporting() stays false and release takes the base path.
PlayerPlugin::PlayerPlugin(Quarn::PluginContext* context, std::shared_ptr<const PlayerModel> model,
                           std::shared_ptr<std::set<std::uint64_t>> listed)
    : Quarn::Plugin(context),
      model(std::move(model)),
      listed(std::move(listed)),
      hostContext(dynamic_cast<DevPluginContext*>(context)),
      events(hostContext != nullptr ? &hostContext->events() : nullptr),
      reported(*this) {}

// Each report carries the count and tombstone state as they stand at the time, plus the events'
// caller count.
void PlayerPlugin::reportCall(std::string call) const {
    events->report(
        {HostEvent::PlayerCall, this, std::move(call), refCount, tombstone, events->callerCount()});
}

std::int32_t PlayerPlugin::retain() {
    const std::int32_t count = Quarn::Plugin::retain();
    report([&] { return std::string("retain = ") + std::to_string(count); });
    return count;
}

// A tombstone's release is reported and answers 0 without touching the count.
std::int32_t PlayerPlugin::release() {
    if (tombstone) {
        report([] { return std::string("release"); });
        return 0;
    }
    // Told before the release, which may end the object: the trace then
    // reads as the calls happened, the release before the notifications.
    // With the count it leaves, as every report carries the count after it.
    if (reporting()) {
        events->report({HostEvent::PlayerCall, this, "release = " + std::to_string(refCount - 1),
                        refCount - 1});
    }
    // The flag is set after "about to be deleted" and before "deleted". Handlers of the first
    // notice still see a live player; handlers of the second see a tombstone. The object then
    // stays in memory.
    if (refCount == 1 && hostContext != nullptr && hostContext->keepsTombstones()) {
        refCount = 0;
        hostContext->pluginAboutToBeDeleted(this);
        tombstone = true;
        hostContext->pluginDeleted(this);
        hostContext->buryTombstone(this);
        return 0;
    }
    // Otherwise the base release, which may end the object, so nothing follows it.
    return Quarn::Plugin::release();
}

Quarn::PluginInfo* PlayerPlugin::getPluginInfo() {
    report([] { return std::string("getPluginInfo"); });
    return Quarn::Plugin::getPluginInfo();
}

std::int32_t PlayerPlugin::queryInterface(const Quarn::String& id, void** out) {
    const std::int32_t status = findInterface(id, out);
    report([&] { return "queryInterface(" + id.toStdString() + ") = " + std::to_string(status); });
    return status;
}

// `*out` is cleared first so that every failed lookup leaves null behind.
std::int32_t PlayerPlugin::findInterface(const Quarn::String& id, void** out) {
    *out = nullptr;
    if (tombstone) {
        return 3;
    }
    // BasicPlayback first: every refresh asks for it, the other two are asked
    // for once, when a plug-in connects.
    if (id.equals(Vantrel::InterfaceNames::BasicPlayback)) {
        // Offered only when the model says so; otherwise the lookup answers 3.
        if (model->basicPlayback) {
            *out = reporting() ? static_cast<Vantrel::BasicPlayback*>(&reported)
                               : static_cast<Vantrel::BasicPlayback*>(this);
        }
    } else if (id.equals(Vantrel::InterfaceNames::PlaybackServices)) {
        *out = reporting() ? static_cast<Vantrel::PlaybackServices*>(&reported)
                           : static_cast<Vantrel::PlaybackServices*>(this);
    } else if (id.equals(Vantrel::InterfaceNames::AdvancedPlayback)) {
        *out = static_cast<Vantrel::AdvancedPlayback*>(this);
    }
    return *out != nullptr ? 0 : 3;
}

// Each call counts one, so the first call answers 1. A tombstone answers 0 without counting.
std::int64_t PlayerPlugin::getValue64() {
    return tombstone ? 0 : ++servicesCalls;
}

const PlayerStream* PlayerPlugin::findStream(std::uint64_t id) const {
    if (tombstone) {
        return nullptr;
    }
    // The first stream with a matching id is found. The pointer stays valid as long as `model`
    // holds the model.
    for (const PlayerStream& stream : model->streams) {
        if (stream.id == id) {
            return &stream;
        }
    }
    return nullptr;
}

std::int32_t PlayerPlugin::getStreams(Quarn::StreamTypeFilter* filter,
                                      Quarn::List<std::uint64_t>* out) {
    if (filter == nullptr || out == nullptr) {
        return 1;
    }
    // A tombstone answers 0 and appends nothing. Ids are appended after whatever the caller's list
    // already holds, in model order.
    if (!tombstone) {
        for (const PlayerStream& stream : model->streams) {
            if (filter->match(stream.id, stream.typeFlags)) {
                Quarn::appendToList(*out, stream.id);
                if (listed) {
                    listed->insert(stream.id);
                }
            }
        }
    }
    return 0;
}

std::int32_t PlayerPlugin::getVideoFourCC(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    return found != nullptr ? answer(out, found->fourCC) : 3;
}

std::uint32_t PlayerPlugin::getAudioFormatTag(std::uint64_t stream) {
    const PlayerStream* found = findStream(stream);
    // An unknown stream or a tombstone answers 0.
    return found != nullptr ? found->formatTag : 0;
}

// Renderer names belong to the model as a whole, not to a stream.
std::int32_t PlayerPlugin::getVideoRendererName(Quarn::String* out) {
    return tombstone ? 3 : answer(out, model->videoRendererName);
}

std::int32_t PlayerPlugin::getVideoDecoderName(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    return found != nullptr ? answer(out, found->decoderName) : 3;
}

std::int32_t PlayerPlugin::getAudioRendererName(Quarn::String* out) {
    return tombstone ? 3 : answer(out, model->audioRendererName);
}

std::int32_t PlayerPlugin::getAudioDecoderName(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    return found != nullptr ? answer(out, found->decoderName) : 3;
}

}  // namespace devhost
