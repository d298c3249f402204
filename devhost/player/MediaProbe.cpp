#include "devhost/player/MediaProbe.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// FFmpeg's headers are C.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "devhost/player/MediaInput.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

const char* const MediaProbe::kVideoRenderer = "Devhost Video Output";
const char* const MediaProbe::kAudioRenderer = "Devhost Audio Output";

namespace {

// Whether the container stores RIFF tags: an AVI's FourCCs and WAVE format
// tags, a WAV's format tag.
bool storesRiffTags(const AVFormatContext& format) {
    const char* const name = format.iformat != nullptr ? format.iformat->name : "";
    return std::strcmp(name, "avi") == 0 || std::strcmp(name, "wav") == 0;
}

// A RIFF container's own tag as it stands: it is a FourCC or WAVE tag by
// definition, also one the library decodes with another codec's decoder
// (AVRn, Avid's M-JPEG, decodes as M-JPEG). Other containers keep other
// numbers in the same field (MPEG-TS its stream type, MP4 its own FourCC),
// which would name the wrong format: there the container's tag counts only
// where the library's RIFF table maps it back to the stream's codec,
// otherwise the table's tag for the codec is taken.
std::uint32_t riffTag(const AVCodecParameters& codec, const AVCodecTag* table, bool storedIsRiff) {
    if (codec.codec_tag != 0 && storedIsRiff) {
        return codec.codec_tag;
    }
    const AVCodecTag* const tables[] = {table, nullptr};
    if (codec.codec_tag != 0 && av_codec_get_id(tables, codec.codec_tag) == codec.codec_id) {
        return codec.codec_tag;
    }
    return av_codec_get_tag(tables, codec.codec_id);
}

// Little-endian, as RIFF stores a FourCC: the first character is the low
// byte. No tag, no text.
std::string fourCCText(std::uint32_t tag) {
    std::string text;
    for (int shift = 0; shift < 32 && tag != 0; shift += 8) {
        text += static_cast<char>((tag >> shift) & 0xFF);
    }
    return text;
}

}  // namespace

PlayerModel MediaProbe::modelOf(const AVFormatContext& format) {
    PlayerModel model;
    const bool storedIsRiff = storesRiffTags(format);
    model.videoRendererName = kVideoRenderer;
    model.audioRendererName = kAudioRenderer;
    for (unsigned index = 0; index < format.nb_streams; ++index) {
        const AVCodecParameters& codec = *format.streams[index]->codecpar;
        if (codec.codec_type != AVMEDIA_TYPE_VIDEO && codec.codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        const bool isVideo = codec.codec_type == AVMEDIA_TYPE_VIDEO;
        const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);

        PlayerStream stream;
        stream.id = index;
        stream.typeFlags = (isVideo ? 0x10u : 0x20u) | (decoder != nullptr ? 0x01u : 0u);
        if (isVideo) {
            stream.fourCC =
                fourCCText(riffTag(codec, avformat_get_riff_video_tags(), storedIsRiff));
        } else {
            stream.formatTag = riffTag(codec, avformat_get_riff_audio_tags(), storedIsRiff);
        }
        if (decoder != nullptr && decoder->long_name != nullptr) {
            stream.decoderName = decoder->long_name;
        }
        model.streams.push_back(std::move(stream));
    }
    return model;
}

std::optional<PlayerModel> MediaProbe::probe(const SourceBytes& source, const QString& name,
                                             QString& error) {
    if (source.size() == 0) {
        error = "is empty";
        return std::nullopt;
    }
    const std::unique_ptr<MediaInput> input = MediaInput::open(source, name, error);
    if (!input) {
        return std::nullopt;
    }
    PlayerModel model = modelOf(*input->format());
    if (model.streams.empty()) {
        error = "has no video or audio stream";
        return std::nullopt;
    }
    return model;
}

}  // namespace devhost
