#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct AVCodecParameters;

namespace devhost {

// What decoding a video stream will hold in memory, as far as its headers
// tell before a picture is decoded: the bytes of one decoded picture and how
// many pictures its decoder keeps at once (the frames later pictures are
// predicted from, and those held back to come out in order).
struct PictureNeeds {
    int width = 0;
    int height = 0;
    // "4:2:0", "4:2:2", "4:4:4" or "4:0:0", at `bits` a sample.
    std::string sampling;
    int bits = 8;
    // Reference frames, as the stream declares them; 0 when it does not say.
    int referenceFrames = 0;
    // Pictures the decoder keeps at once, references included (at least 1).
    int keptPictures = 1;
    std::int64_t pictureBytes = 0;

    // "4096x4096 pictures, 4:4:4 at 10 bits, 16 reference frames".
    std::string describe() const;
};

// What the stream's headers say: for H.264, its sequence parameter set
// (from the container's decoder configuration or the stream's own start);
// otherwise the size and pixel format the container gives, one picture
// kept. Nothing when not even the size is known.
std::optional<PictureNeeds> pictureNeedsOf(const AVCodecParameters& codec);

// The H.264 sequence parameter set in `bytes` (an avcC record or Annex B
// start codes); nothing when there is none or it does not parse.
std::optional<PictureNeeds> h264PictureNeeds(const std::uint8_t* bytes, std::size_t size);

}  // namespace devhost
