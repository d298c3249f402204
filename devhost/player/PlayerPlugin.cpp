#include "devhost/player/PlayerPlugin.h"

#include <utility>

#include "devhost/context/DevPluginContext.h"
#include "framework/ListEditing.h"
#include "framework/StringFill.h"
#include "host/InterfaceNames.h"

namespace devhost {

namespace {

std::int32_t answer(Quarn::String* out, const std::string& text) {
    if (out == nullptr) {
        return 1;
    }
    Quarn::fillString(*out, text);
    return 0;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A string answer as the trace shows it: its text, or the status alone when
// nothing was filled in.
std::string answered(std::int32_t status, const Quarn::String* out) {
    return status == 0 && out != nullptr ? quoted(out->toStdString()) : std::to_string(status);
}

}  // namespace

PlayerPlugin::PlayerPlugin(Quarn::PluginContext* context, std::shared_ptr<const PlayerModel> model)
    : Quarn::Plugin(context),
      model(std::move(model)),
      hostContext(dynamic_cast<DevPluginContext*>(context)),
      events(hostContext != nullptr ? &hostContext->events() : nullptr) {}

std::int32_t PlayerPlugin::retain() {
    const std::int32_t count = Quarn::Plugin::retain();
    report([&] { return std::string("retain = ") + std::to_string(count); });
    return count;
}

std::int32_t PlayerPlugin::release() {
    if (tombstone) {
        report([] { return std::string("release"); });
        return 0;
    }
    // Told before the release, which may end the object: the trace then
    // reads as the calls happened, the release before the notifications.
    // With the count it leaves, as every report carries the count after it.
    if (events != nullptr && events->active()) {
        events->report({HostEvent::PlayerCall, this, "release = " + std::to_string(refCount - 1),
                        refCount - 1});
    }
    if (refCount == 1 && hostContext != nullptr && hostContext->keepsTombstones()) {
        refCount = 0;
        hostContext->pluginAboutToBeDeleted(this);
        tombstone = true;
        hostContext->pluginDeleted(this);
        hostContext->buryTombstone(this);
        return 0;
    }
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

std::int32_t PlayerPlugin::findInterface(const Quarn::String& id, void** out) {
    *out = nullptr;
    if (tombstone) {
        return 3;
    }
    // BasicPlayback first: every refresh asks for it, the other two are asked
    // for once, when a plug-in connects.
    if (id.equals(Vantrel::InterfaceNames::BasicPlayback)) {
        if (model->basicPlayback) {
            *out = static_cast<Vantrel::BasicPlayback*>(this);
        }
    } else if (id.equals(Vantrel::InterfaceNames::PlaybackServices)) {
        *out = static_cast<Vantrel::PlaybackServices*>(this);
    } else if (id.equals(Vantrel::InterfaceNames::AdvancedPlayback)) {
        *out = static_cast<Vantrel::AdvancedPlayback*>(this);
    }
    return *out != nullptr ? 0 : 3;
}

std::int64_t PlayerPlugin::getValue64() {
    const std::int64_t value = tombstone ? 0 : ++servicesCalls;
    report([&] { return "getValue64 = " + std::to_string(value); });
    return value;
}

const PlayerStream* PlayerPlugin::findStream(std::uint64_t id) const {
    if (tombstone) {
        return nullptr;
    }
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
        report([] { return std::string("getStreams = 1"); });
        return 1;
    }
    if (!tombstone) {
        for (const PlayerStream& stream : model->streams) {
            if (filter->match(stream.id, stream.typeFlags)) {
                Quarn::appendToList(*out, stream.id);
            }
        }
    }
    report([out] {
        std::string listed;
        for (auto* node = out->head; node != nullptr; node = node->next) {
            listed += (listed.empty() ? "" : ", ") + std::to_string(node->value);
        }
        return "getStreams = [" + listed + "]";
    });
    return 0;
}

std::int32_t PlayerPlugin::getVideoFourCC(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    const std::int32_t status = found != nullptr ? answer(out, found->fourCC) : 3;
    report([&] {
        return "getVideoFourCC(" + std::to_string(stream) + ") = " + answered(status, out);
    });
    return status;
}

std::uint32_t PlayerPlugin::getAudioFormatTag(std::uint64_t stream) {
    const PlayerStream* found = findStream(stream);
    const std::uint32_t tag = found != nullptr ? found->formatTag : 0;
    report([&] {
        return "getAudioFormatTag(" + std::to_string(stream) + ") = " + std::to_string(tag);
    });
    return tag;
}

std::int32_t PlayerPlugin::getVideoRendererName(Quarn::String* out) {
    const std::int32_t status = tombstone ? 3 : answer(out, model->videoRendererName);
    report([&] { return "getVideoRendererName = " + answered(status, out); });
    return status;
}

std::int32_t PlayerPlugin::getVideoDecoderName(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    const std::int32_t status = found != nullptr ? answer(out, found->decoderName) : 3;
    report([&] {
        return "getVideoDecoderName(" + std::to_string(stream) + ") = " + answered(status, out);
    });
    return status;
}

std::int32_t PlayerPlugin::getAudioRendererName(Quarn::String* out) {
    const std::int32_t status = tombstone ? 3 : answer(out, model->audioRendererName);
    report([&] { return "getAudioRendererName = " + answered(status, out); });
    return status;
}

std::int32_t PlayerPlugin::getAudioDecoderName(std::uint64_t stream, Quarn::String* out) {
    const PlayerStream* found = findStream(stream);
    const std::int32_t status = found != nullptr ? answer(out, found->decoderName) : 3;
    report([&] {
        return "getAudioDecoderName(" + std::to_string(stream) + ") = " + answered(status, out);
    });
    return status;
}

}  // namespace devhost
