#pragma once

#include <memory>
#include <set>
#include <string>

#include "devhost/player/PlayerModel.h"
#include "devhost/player/ReportedPlayback.h"
#include "devhost/support/HostEvents.h"
#include "host/PlaybackInterfaces.h"
#include "plugin/Plugin.h"

namespace devhost {

class DevPluginContext;

// The development host's player plug-in: it serves PlaybackServices and
// AdvancedPlayback, and BasicPlayback through the same object, answering
// from a player model that the host may change between messages. Made for
// the development host's context, it reports every call it receives, with
// its answer, to the context's listeners: its playback interfaces through
// ReportedPlayback, handed out instead of its own while someone listens
// (listeners attach before the player is asked for its interfaces).
class PlayerPlugin : public Quarn::Plugin,
                     public Vantrel::PlaybackServices,
                     public Vantrel::AdvancedPlayback,
                     public Vantrel::BasicPlayback {
public:
    // `listed`, when given, gathers the id of every stream the player lists
    // in its getStreams answers: what the plug-in was told, whatever filter
    // it asked with.
    PlayerPlugin(Quarn::PluginContext* context, std::shared_ptr<const PlayerModel> model,
                 std::shared_ptr<std::set<std::uint64_t>> listed = nullptr);

    std::int32_t retain() override;
    // With tombstones kept, the last release tells the context as usual but
    // leaves the object in memory, answering nothing and reporting every
    // call made to it; it is freed with the context's own end.
    std::int32_t release() override;
    Quarn::PluginInfo* getPluginInfo() override;
    std::int32_t queryInterface(const Quarn::String& id, void** out) override;

    // PlaybackServices: how often it was asked, as this player's own value.
    std::int64_t getValue64() override;

    // BasicPlayback. Every answer fills the caller's containers through
    // their own allocators; an unknown stream id leaves them as they were
    // and answers 3, a missing output 1.
    std::int32_t getStreams(Quarn::StreamTypeFilter* filter,
                            Quarn::List<std::uint64_t>* out) override;
    std::int32_t getVideoFourCC(std::uint64_t stream, Quarn::String* out) override;
    std::uint32_t getAudioFormatTag(std::uint64_t stream) override;
    std::int32_t getVideoRendererName(Quarn::String* out) override;
    std::int32_t getVideoDecoderName(std::uint64_t stream, Quarn::String* out) override;
    std::int32_t getAudioRendererName(Quarn::String* out) override;
    std::int32_t getAudioDecoderName(std::uint64_t stream, Quarn::String* out) override;

    // Whether the last release left this player in memory as a tombstone.
    bool isTombstone() const { return tombstone; }

    // Whether anyone listens to the host's calls, and telling them of one,
    // answered, with this player's count and state.
    bool reporting() const { return events != nullptr && events->active(); }
    void reportCall(std::string call) const;

private:
    std::int32_t findInterface(const Quarn::String& id, void** out);
    const PlayerStream* findStream(std::uint64_t id) const;

    // Tells the listeners of `call` (made only when someone listens), after
    // it was answered; a call to a tombstone is told as such and answered
    // with nothing.
    template <typename Describe>
    void report(Describe describe) const {
        if (reporting()) {
            reportCall(describe());
        }
    }

    std::shared_ptr<const PlayerModel> model;
    std::shared_ptr<std::set<std::uint64_t>> listed;
    DevPluginContext* const hostContext;
    HostEvents* const events;
    ReportedPlayback reported;
    std::int64_t servicesCalls = 0;
    bool tombstone = false;
};

}  // namespace devhost
