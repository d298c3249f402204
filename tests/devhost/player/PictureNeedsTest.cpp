// What a video stream's headers say its decoder will keep, read before any
// picture is decoded: the H.264 sequence parameter set of streams the media
// writer makes, as the container gives it; and damaged headers, which say
// nothing rather than something wrong.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/player/MediaInput.h"
#include "devhost/player/PictureNeeds.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/support/CaseName.h"

namespace {

using devhost::MediaRecipe;
using devhost::PictureNeeds;

struct NeedsCase {
    const char* name;
    const char* container;  // Matroska keeps the set apart (avcC), MPEG-TS in the stream
    const char* pixelFormat;
    int width;
    int height;
    int references;
    const char* sampling;
    int bits;
    std::int64_t pictureBytes;
};

class HeadersSay : public testing::TestWithParam<NeedsCase> {};

}  // namespace

TEST_P(HeadersSay, WhatTheDecoderWillKeep) {
    const NeedsCase& c = GetParam();
    QTemporaryDir folder;
    const QString path =
        folder.filePath(std::string(c.container) == "mpegts" ? "clip.ts" : "clip.mkv");
    std::string written;
    ASSERT_TRUE(
        devhost::writeMedia(path.toStdString(),
                            {c.container,
                             MediaRecipe::Video{"libx264", "", c.width, c.height, c.pixelFormat,
                                                25.0, c.references, 0.0, "preset=ultrafast"},
                             std::nullopt, 0.2},
                            written))
        << written;
    QString error;
    const std::optional<devhost::SourceBytes> source =
        devhost::SourceBytes::open(path, "media file", error);
    ASSERT_TRUE(source) << error.toStdString();
    const std::unique_ptr<devhost::MediaInput> input =
        devhost::MediaInput::open(*source, path, error);
    ASSERT_TRUE(input) << error.toStdString();
    const std::optional<PictureNeeds> needs =
        devhost::pictureNeedsOf(*input->format()->streams[0]->codecpar);
    ASSERT_TRUE(needs);
    EXPECT_EQ(needs->width, (c.width + 15) / 16 * 16);
    EXPECT_EQ(needs->height, (c.height + 15) / 16 * 16);
    EXPECT_EQ(needs->sampling, c.sampling);
    EXPECT_EQ(needs->bits, c.bits);
    EXPECT_EQ(needs->referenceFrames, c.references);
    EXPECT_GE(needs->keptPictures, c.references);
    EXPECT_LE(needs->keptPictures, 16);
    EXPECT_EQ(needs->pictureBytes, c.pictureBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HeadersSay,
    testing::Values(NeedsCase{"4:2:0 at 8 bits, one reference", "matroska", "yuv420p", 64, 48, 1,
                              "4:2:0", 8, 64 * 48 * 3 / 2},
                    NeedsCase{"4:4:4 at 10 bits, 16 references", "matroska", "yuv444p10le", 64, 48,
                              16, "4:4:4", 10, 64 * 48 * 3 * 2},
                    NeedsCase{"4:2:2 at 10 bits, in a transport stream", "mpegts", "yuv422p10le",
                              96, 40, 4, "4:2:2", 10, 96 * 48 * 2 * 2}),
    testsupport::caseName<NeedsCase>);

// Cut short anywhere, or overwritten, a parameter set says nothing or
// stays within what a stream may claim; it is never read past its end.
TEST(HeadersSay, NothingWrongFromDamagedParameterSets) {
    QTemporaryDir folder;
    const QString path = folder.filePath("clip.mkv");
    std::string written;
    ASSERT_TRUE(devhost::writeMedia(
        path.toStdString(),
        {"matroska", MediaRecipe::Video{"libx264", "", 64, 48, "yuv420p", 25.0, 2}, std::nullopt,
         0.2},
        written))
        << written;
    QString error;
    const std::optional<devhost::SourceBytes> source =
        devhost::SourceBytes::open(path, "media file", error);
    ASSERT_TRUE(source);
    const std::unique_ptr<devhost::MediaInput> input =
        devhost::MediaInput::open(*source, path, error);
    ASSERT_TRUE(input) << error.toStdString();
    const AVCodecParameters& codec = *input->format()->streams[0]->codecpar;
    const std::vector<std::uint8_t> whole(codec.extradata, codec.extradata + codec.extradata_size);
    ASSERT_TRUE(devhost::h264PictureNeeds(whole.data(), whole.size()));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // Exactly as long as it claims to be: what lies past it is unknown.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + length);
        const std::optional<PictureNeeds> needs = devhost::h264PictureNeeds(cut.data(), cut.size());
        if (needs) {
            EXPECT_LE(needs->keptPictures, 16) << "cut at " << length;
        }
    }
    for (std::size_t at = 6; at < whole.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0xff, 0x55}) {
            std::vector<std::uint8_t> damaged = whole;
            damaged[at] = value;
            const std::optional<PictureNeeds> needs =
                devhost::h264PictureNeeds(damaged.data(), damaged.size());
            if (needs) {
                EXPECT_GE(needs->keptPictures, 1);
                EXPECT_LE(needs->keptPictures, 16);
                EXPECT_LE(std::int64_t{needs->width} * needs->height, 16384LL * 16384);
            }
        }
    }
    // A set whose numbers run on past its end.
    const std::uint8_t endless[] = {0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x1f, 0x00, 0x00, 0x00};
    EXPECT_FALSE(devhost::h264PictureNeeds(endless, sizeof endless));
    // Numbers at the top of their 32 bits where the format allows a few:
    // a scaling list's step of 2^31 - 1 (which overflowed the running
    // value) and a bit depth of 8 + 2^32 - 2 (which wrapped round to 6
    // bits), each in a decoder configuration record.
    const std::uint8_t hugeStep[] = {0x01, 0x64, 0x00, 0x1f, 0xff, 0xe1, 0x00, 0x13, 0x67, 0x64,
                                     0x00, 0x1f, 0xad, 0x80, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff,
                                     0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0x80, 0x00};
    EXPECT_FALSE(devhost::h264PictureNeeds(hugeStep, sizeof hugeStep));
    const std::uint8_t hugeDepth[] = {0x01, 0x64, 0x00, 0x1f, 0xff, 0xe1, 0x00, 0x12, 0x67, 0x64,
                                      0x00, 0x1f, 0xa0, 0x00, 0x00, 0x00, 0x1f, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf8, 0x00};
    EXPECT_FALSE(devhost::h264PictureNeeds(hugeDepth, sizeof hugeDepth));
}
