// Writes one of the development host's small media files:
//
//   make_media avi-xvid-mp3 FILE   an AVI: mpeg4 video tagged XVID, MP3 audio
//                                   (the host's built-in sample)
//   make_media wav FILE            a WAV of 16-bit PCM
//   make_media mkv FILE            a Matroska file (mpeg4 and MP2, no RIFF tags)
//   make_media ts FILE             an MPEG transport stream (mpeg4 and MP2)
//   make_media clip-avi FILE SECONDS WIDTHxHEIGHT
//                                  an AVI of mpeg4 video and MP2 audio
//   make_media clip-h264 FILE SECONDS WIDTHxHEIGHT
//                                  a Matroska file of H.264 (libx264) and MP2
//   make_media clip-mp4 FILE SECONDS WIDTHxHEIGHT
//                                  an MP4 of H.264 (libx264) and stereo AAC at
//                                  48 kHz, as films come
//   make_media slides FILE         10 s of sound beside a picture every 2 s
//   make_media short-pictures FILE 2 s of pictures beside 10 s of sound
//   make_media huge-references FILE
//                                  a few 4096x4096 pictures at 4:4:4 and
//                                  10 bits with 16 reference frames
//   make_media 1hz FILE            a WAV of sound at 1 Hz (20,000 samples)
//
// The last four are the sources that once made the player window drop its
// sound or take gigabytes: they play to their ends or are refused.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devhost/tools/MediaWriter.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: make_media avi-xvid-mp3|wav|mkv|ts FILE\n"
                 "       make_media clip-avi|clip-h264|clip-mp4 FILE SECONDS WIDTHxHEIGHT\n"
                 "       make_media slides|short-pictures|huge-references|1hz FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string kind = argv[1];
    const bool clip = kind.rfind("clip-", 0) == 0;
    if (argc != (clip ? 5 : 3)) {
        return usage();
    }
    devhost::MediaRecipe recipe;
    if (clip) {
        int width = 0;
        int height = 0;
        char end = 0;
        recipe.seconds = std::atof(argv[3]);
        if (std::sscanf(argv[4], "%dx%d%c", &width, &height, &end) != 2 || width < 16 ||
            height < 16 || width > 4096 || height > 4096 || recipe.seconds <= 0 ||
            recipe.seconds > 600) {
            return usage();
        }
        const bool h264 = kind == "clip-h264";
        const bool mp4 = kind == "clip-mp4";
        if (!h264 && !mp4 && kind != "clip-avi") {
            return usage();
        }
        recipe.container = mp4 ? "mp4" : h264 ? "matroska" : "avi";
        recipe.video =
            devhost::MediaRecipe::Video{h264 || mp4 ? "libx264" : "mpeg4", "", width, height};
        recipe.audio = mp4 ? devhost::MediaRecipe::Audio{"aac", 48000, 2}
                           : devhost::MediaRecipe::Audio{"mp2", 44100};
    } else if (kind == "avi-xvid-mp3") {
        recipe.container = "avi";
        recipe.video = devhost::MediaRecipe::Video{"mpeg4", "XVID"};
        recipe.audio = devhost::MediaRecipe::Audio{"libmp3lame", 44100};
    } else if (kind == "wav") {
        recipe.container = "wav";
        recipe.audio = devhost::MediaRecipe::Audio{"pcm_s16le", 44100};
    } else if (kind == "mkv") {
        recipe.container = "matroska";
        recipe.video = devhost::MediaRecipe::Video{"mpeg4", ""};
        recipe.audio = devhost::MediaRecipe::Audio{"mp2", 44100};
    } else if (kind == "ts") {
        recipe.container = "mpegts";
        recipe.video = devhost::MediaRecipe::Video{"mpeg4", ""};
        recipe.audio = devhost::MediaRecipe::Audio{"mp2", 44100};
    } else if (kind == "slides") {
        recipe = devhost::slideShowRecipe(10.0);
    } else if (kind == "short-pictures") {
        recipe = devhost::shortPicturesRecipe(2.0, 10.0);
    } else if (kind == "huge-references") {
        recipe = devhost::hugeReferencesRecipe(0.08);
    } else if (kind == "1hz") {
        recipe = devhost::oneHertzRecipe(20000.0);
    } else {
        std::fprintf(stderr, "make_media: unknown kind '%s'\n", argv[1]);
        return 2;
    }
    std::string error;
    if (!devhost::writeMedia(argv[2], recipe, error)) {
        std::fprintf(stderr, "make_media: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
