#pragma once

#include <optional>

#include <QString>

#include "devhost/player/PlayerModel.h"

namespace devhost {

class SourceBytes;
}  // namespace devhost

struct AVFormatContext;

namespace devhost {

// What the player would report for a real media file, as read by the
// toolkit-independent media library (FFmpeg's libavformat): one stream of
// the model for each video and audio stream of the file, in file order.
//
// Type flags: 0x01 on a stream the player can play (its codec has a
// decoder), plus 0x10 for video and 0x20 for audio. A video stream's FourCC
// and an audio stream's WAVE format tag are the container's own tag where the
// library's RIFF tables map it back to the stream's codec, otherwise the tag
// the tables give for the codec. Decoder names are the decoders' long names.
class MediaProbe {
public:
    // The model, or nothing with `error` set to one line saying why. `name`
    // is the source's file name, a hint for formats known by their suffix.
    static std::optional<PlayerModel> probe(const SourceBytes& source, const QString& name,
                                            QString& error);

    // The model of a source already opened; no streams when it has no video
    // or audio.
    static PlayerModel modelOf(const AVFormatContext& format);

    // The renderer names the development host reports for media files.
    static const char* const kVideoRenderer;
    static const char* const kAudioRenderer;
};

}  // namespace devhost
