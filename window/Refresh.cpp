// The refresh: what the information window shows after each playback
// message. Every temporary of a run (strings, stream lists, filters) is owned
// by a local whose destructor frees it through the allocator it carries, so
// any way out of a run releases them.
//
// A run calls out of the plug-in many times (the player, the host's string
// tools, the toolkit), and each call may re-enter it: publish a message,
// close the window, run the event loop so that the closed window gives its
// handles back, or give back the creator's reference. It takes no reference
// of its own for that, so that a host sees only the calls of the refresh
// itself: what would give back the handles or destroy the object while a run
// is in progress waits for the run's end instead (FileInfoPlugin.cpp), and
// the run works straight through the handles.

#include <charconv>
#include <cstring>

#include <QLabel>
#include <QTimer>

#include "framework/InterfaceHandle.h"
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
    static_cast<PlaybackServices*>(playbackServices->iface)->getValue64();
    clearRows();

    void* basicInterface = nullptr;
    const std::int32_t status =
        advancedPlayback->plugin->queryInterface(InterfaceIds::BasicPlayback, &basicInterface);
    if (status != 0 || basicInterface == nullptr) {
        return;
    }
    // Borrowed for the run: the handle, which stays until the run ends,
    // holds a reference on its plug-in.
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
        // The object is going: the context, told so, published, or its last
        // reference went inside a run and it goes when that run ends.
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
    refreshQueued = false;
    refreshing = true;
    // A run that runs out of memory part-way keeps the rows it wrote and does
    // not show the window; its temporaries are already released. Every other
    // run ends by showing and raising the window, also one during which the
    // window was closed: the close's give-back follows the run.
    try {
        refreshRows();
        show();
        raise();
    } catch (...) {
    }
    refreshing = false;
    finishRun();
}

}  // namespace Vantrel
