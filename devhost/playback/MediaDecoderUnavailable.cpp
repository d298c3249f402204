// A build without the media library plays scenarios only: the player window
// never hands it a media source, and would be told so if it did.

#include "devhost/playback/MediaDecoder.h"

#include "devhost/player/MediaInput.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

std::unique_ptr<MediaDecoder> MediaDecoder::open(SourceBytes, const QString&, QString& error) {
    error = "cannot be played: this build of the host plays scenarios only";
    return nullptr;
}

MediaDecoder::~MediaDecoder() = default;

// Nothing of the media library is built in: an input and a converter are
// never made, and have nothing to give back.
MediaInput::~MediaInput() = default;
PictureConverter::~PictureConverter() = default;

bool MediaDecoder::hasVideo() const {
    return false;
}

void MediaDecoder::beginPlayback(const std::atomic<bool>*) {}

MediaDecoder::Step MediaDecoder::next(DecodedFrame&) {
    return Step::End;
}

bool MediaDecoder::seek(double) {
    return false;
}

}  // namespace devhost
