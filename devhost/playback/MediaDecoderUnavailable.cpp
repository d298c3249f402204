// A build without the media library plays scenarios only: the player window
// never hands it a media source, and would be told so if it did.

#include "devhost/playback/MediaDecoder.h"

#include "devhost/player/MediaInput.h"
#include "devhost/player/SourceBytes.h"

namespace devhost {

struct MediaDecoder::Budget {};

std::unique_ptr<MediaDecoder> MediaDecoder::open(SourceBytes, const QString&, QString& error,
                                                 std::int64_t) {
    error = "cannot be played: this build of the host plays scenarios only";
    return nullptr;
}

MediaDecoder::~MediaDecoder() = default;

// Nothing of the media library is built in: an input, a converter or a
// picture to convert is never made, and has nothing to give back.
MediaInput::~MediaInput() = default;
PictureSource::~PictureSource() = default;
qint64 PictureSource::bytes() const {
    return 0;
}
PictureConverter::PictureConverter() = default;
PictureConverter::~PictureConverter() = default;
SoundConverter::~SoundConverter() = default;

QImage PictureConverter::convert(const AVFrame&, QSize) {
    return QImage();
}

bool MediaDecoder::hasVideo() const {
    return false;
}

bool MediaDecoder::hasSound() const {
    return false;
}

void MediaDecoder::decodeSoundFor(int, int) {}

void MediaDecoder::beginPlayback(const std::atomic<bool>*) {}

MediaDecoder::Step MediaDecoder::next(int, Output&) {
    return Step::End;
}

bool MediaDecoder::picturesEnded() const {
    return true;
}

bool MediaDecoder::soundEnded() const {
    return true;
}

bool MediaDecoder::seek(double) {
    return false;
}

std::int64_t MediaDecoder::peakPictureBytes() const {
    return 0;
}

}  // namespace devhost
