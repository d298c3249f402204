// The refresh: what the information window shows after each playback
// message. Every temporary of a run (strings, stream lists, filters) is owned
// by a local whose destructor frees it through the allocator it carries, so
// any way out of a run releases them.
//
// A run calls out of the plug-in many times (the player, the host's string
// tools, the toolkit), and each call may re-enter it: publish a message,
// close the window, run the event loop so that the closed window gives its
// handles back, or give back the creator's reference. A run therefore keeps
// a reference on the object and on each serving plug-in, and works through
// local copies of what the handles held.

#include <charconv>
#include <cstring>

#include <QLabel>
#include <QTimer>

#include "framework/InterfaceHandle.h"
#include "framework/PluginReference.h"
#include "framework/StreamList.h"
#include "framework/StreamTypeFilter.h"
#include "framework/String.h"
#include "host/PlaybackInterfaces.h"
#include "host/VtlStringTools.h"
#include "media/MediaNameTable.h"
#include "plugin/FileInfoPlugin.h"
#include "plugin/InterfaceIds.h"

namespace Vantrel {

namespace {

// The streams of one kind that the player lists; the filter lives only for
// the call.
void listStreams(BasicPlayback& playback, std::uint32_t kind, Quarn::StreamList& streams) {
    Quarn::STMatchMixedFilter filter(Quarn::StreamTypeRequiredBit, kind);
    playback.getStreams(&filter, &streams);
}

}  // namespace

void FileInfoPlugin::setRow(Row row, const std::string& text) {
    valueLabels[row]->setText(VtlStringTools::fromStdStringUTF8(text));
}

void FileInfoPlugin::clearRows() {
    for (QLabel* value : valueLabels) {
        value->setText(QString());
    }
}

void FileInfoPlugin::refreshRows() {
    // Both handles are needed; after a failed acquisition, or once the
    // closed window gave them back, the rows are only emptied.
    if (playbackServices == nullptr || advancedPlayback == nullptr) {
        clearRows();
        return;
    }
    // Declared first, so given back last: every string and list below may
    // carry an allocator of the serving plug-in's.
    const Quarn::PluginReference services(playbackServices->plugin);
    const Quarn::PluginReference advanced(advancedPlayback->plugin);
    auto* const servicesInterface = static_cast<PlaybackServices*>(playbackServices->iface);

    servicesInterface->getValue64();
    clearRows();

    void* basicInterface = nullptr;
    if (advanced.get()->queryInterface(InterfaceIds::BasicPlayback, &basicInterface) != 0 ||
        basicInterface == nullptr) {
        return;
    }
    // Borrowed for the run, which holds a reference on its plug-in.
    BasicPlayback& playback = *static_cast<BasicPlayback*>(basicInterface);
    const MediaNameTable& names = *MediaNameTable::instance();

    // Every row's UTF-8 text passes through this one buffer on its way to the
    // host's string tools, rather than through a new string each.
    std::string text;
    text.reserve(64);
    const auto writeRow = [&](Row row, const char* utf8) {
        // Appended to the emptied buffer: the plain copy, without the
        // overlap checks an assignment makes.
        text.clear();
        text.append(utf8, std::strlen(utf8));
        setRow(row, text);
    };
    // A string's text up to its first NUL, as toStdString() gives it.
    const auto textOf = [](const Quarn::String& s) { return s.data != nullptr ? s.data : ""; };

    Quarn::String renderer(nullptr);
    playback.getVideoRendererName(&renderer);
    writeRow(VideoRender, textOf(renderer));

    // Declared in this order so that, on every way out, the audio list is
    // cleared before the video list.
    Quarn::StreamList videoStreams;
    listStreams(playback, Quarn::StreamTypeVideo, videoStreams);
    if (const auto stream = Quarn::firstStream(videoStreams)) {
        {
            Quarn::String fourCC(nullptr);
            playback.getVideoFourCC(*stream, &fourCC);
            if (const VideoCodecEntry* codec = names.findVideoCodec(fourCC)) {
                writeRow(VideoFormat, codec->name);
            }
        }
        Quarn::String decoder(nullptr);
        playback.getVideoDecoderName(*stream, &decoder);
        writeRow(VideoDecoder, textOf(decoder));
    }

    // The same string: the player replaces the video renderer's name.
    playback.getAudioRendererName(&renderer);
    writeRow(AudioRender, textOf(renderer));

    Quarn::StreamList audioStreams;
    listStreams(playback, Quarn::StreamTypeAudio, audioStreams);
    if (const auto stream = Quarn::firstStream(audioStreams)) {
        const std::uint32_t tag = playback.getAudioFormatTag(*stream);
        if (const AudioFormatEntry* format = names.findAudioFormat(tag)) {
            text.clear();
            text.append(format->name, std::strlen(format->name));
            // The tag's decimal digits, written where they are read.
            char digits[8];
            const auto written = std::to_chars(digits, digits + sizeof digits, format->tag);
            valueLabels[AudioFormat]->setText(
                tr("%1 (Tag %2)")
                    .arg(VtlStringTools::fromStdStringUTF8(text),
                         QLatin1String(digits, static_cast<int>(written.ptr - digits))));
        }
        Quarn::String decoder(nullptr);
        playback.getAudioDecoderName(*stream, &decoder);
        writeRow(AudioDecoder, textOf(decoder));
    }

    audioStreams.clear();
    videoStreams.clear();
    renderer.clear();
}

void FileInfoPlugin::showFileInfo() {
    // Invoked by the host's hub: nothing may escape into it.
    if (refCount <= 0) {
        // The object is being destroyed: the context, told so, published.
        return;
    }
    if (refreshing) {
        // Delivered from inside a run (a player publishing while it
        // answers): nesting would interleave two runs' rows. The run in
        // progress finishes, and one more, for any number of such messages,
        // follows from the event loop, so the window ends with answers given
        // after the last message.
        try {
            if (!refreshQueued) {
                QTimer::singleShot(0, this, SLOT(showFileInfo()));
                refreshQueued = true;
            }
        } catch (...) {
        }
        return;
    }
    // The run's own reference: a call out of it may give back every other.
    retain();
    refreshQueued = false;
    refreshing = true;
    closedDuringRefresh = false;
    // A run that runs out of memory part-way keeps the rows it wrote and does
    // not show the window; its temporaries are already released.
    try {
        refreshRows();
        if (!closedDuringRefresh) {
            show();
            raise();
        }
    } catch (...) {
    }
    refreshing = false;
    // When this was the last reference the object is gone after the call.
    release();
}

}  // namespace Vantrel
