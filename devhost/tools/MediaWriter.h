#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace devhost {

// Writes small real media files with FFmpeg's encoders and muxers: a picture
// with a square moving across it over shifting colours, 25 frames a second,
// and a quiet tone; a second of 64x48 unless told otherwise. The host's
// built-in sample, the tests' fixtures and the benchmarks' clips are made
// this way.
struct MediaRecipe {
    struct Video {
        std::string encoder = "mpeg4";
        // The container tag to store ("XVID"); empty: the muxer's own
        // choice, or none for containers without RIFF tags.
        std::string fourCC;
        int width = 64;
        int height = 48;
        // A pixel format by FFmpeg's name ("yuv444p10le").
        std::string pixelFormat = "yuv420p";
        double framesPerSecond = 25.0;
        // Reference frames the encoder may use; 0: its own choice.
        int referenceFrames = 0;
        // Seconds of pictures; 0: the recipe's.
        double seconds = 0.0;
        // The encoder's private options, "key=value:key=value" ("preset=ultrafast").
        std::string options = {};
        // Seconds before the first picture: the track starts late.
        double start = 0.0;
    };
    struct Audio {
        std::string encoder = "mp2";
        int sampleRate = 44100;
        int channels = 1;
        // Seconds of sound; 0: the recipe's.
        double seconds = 0.0;
        // Seconds before the first sound: the track starts late.
        double start = 0.0;
    };

    std::string container;  // a muxer name: "avi", "wav", "matroska", "mp4"
    std::optional<Video> video;
    std::optional<Audio> audio;
    double seconds = 1.0;
};

// False with `error` set when FFmpeg refuses any step.
bool writeMedia(const std::string& path, const MediaRecipe& recipe, std::string& error);

// The sources that try a player's bounds, `seconds` long, as make_media
// and the tests write them. A slide show: H.264 at a picture every two
// seconds beside MP2 sound, in Matroska.
MediaRecipe slideShowRecipe(double seconds);
// MPEG-4 pictures that stop after `pictureSeconds` beside MP2 sound, in AVI.
MediaRecipe shortPicturesRecipe(double pictureSeconds, double seconds);
// 4096x4096 pictures at 4:4:4 and 10 bits with 16 reference frames: what
// a decoder keeps of it comes to gigabytes.
MediaRecipe hugeReferencesRecipe(double seconds);
// A WAV of sound at 1 Hz: each second of it is 48,000 at the output's rate.
MediaRecipe oneHertzRecipe(double seconds);

}  // namespace devhost
