/*
 * Works out how much memory decoding a video stream will hold, from its headers alone. For H.264,
 * h264PictureNeeds finds the sequence parameter set in an avcC record or an Annex B byte stream.
 * parseSps then reads that set through BitReader, after unescaped has removed its emulation
 * prevention bytes. The reader's failure flag stays set once raised, so the parser can read many
 * fields and check them once. pictureNeedsOf tries that path first and otherwise sizes one picture
 * from the container's dimensions and its libavutil pixel format descriptor.
 */
#include "devhost/player/PictureNeeds.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace devhost {

namespace {

// Reads the bits of one NAL unit, its emulation prevention bytes removed.
// Reading past the end fails the whole parse rather than making up zeros.
class BitReader {
public:
    explicit BitReader(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}

    bool failed() const { return broken; }
    // A value out of the range the format allows: the set is damaged.
    void fail() { broken = true; }

    // Reads `count` bits, most significant first: over a byte 0b101xxxxx, bits(3) gives 5. Past
    // the end it marks the reader broken and answers 0, and every later read fails the same way.
    // bits(0) answers 0 and reads nothing.
    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position >= bytes.size() * 8) {
                broken = true;
                return 0;
            }
            value = (value << 1) | ((bytes[position / 8] >> (7 - position % 8)) & 1u);
            ++position;
        }
        return value;
    }

    // Exp-Golomb, unsigned; values past 32 bits count as damage.
    std::uint32_t ue() {
        // Counts the zeros before the first 1, then reads that many bits. For the code 00101,
        // zeros is 2 and the suffix is 01, giving 4 - 1 + 1 = 4. A failed read also yields 0, so
        // `broken` is checked inside the loop. At 31 zeros the largest value, 2^32 - 2, still
        // fits.
        int zeros = 0;
        while (bits(1) == 0) {
            if (broken || ++zeros > 31) {
                broken = true;
                return 0;
            }
        }
        return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits(zeros));
    }

    // Maps the unsigned codes 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2.
    std::int32_t se() {
        const std::uint32_t code = ue();
        return (code & 1u) != 0 ? static_cast<std::int32_t>((code + 1) / 2)
                                : -static_cast<std::int32_t>(code / 2);
    }

private:
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    bool broken = false;
};

// Drops each 0x03 that follows two or more zero bytes, so 00 00 03 01 becomes 00 00 01. The zero
// count restarts after a dropped byte, so 00 00 03 00 00 03 loses both 03 bytes.
std::vector<std::uint8_t> unescaped(const std::uint8_t* nal, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        out.push_back(nal[i]);
    }
    return out;
}

// The values are not kept, but each delta must be read to find where the list ends. Once `next`
// becomes 0, the remaining entries repeat `last` and take no bits.
void skipScalingList(BitReader& reader, int size) {
    int last = 8;
    int next = 8;
    for (int j = 0; j < size && !reader.failed(); ++j) {
        if (next != 0) {
            const std::int32_t delta = reader.se();
            if (delta < -128 || delta > 127) {
                reader.fail();
                return;
            }
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

// Layout: the count less one, 8 bits of rate and size scales, then two ue values and a flag for
// each entry, then 20 bits of trailing fields.
void skipHrd(BitReader& reader) {
    const std::uint32_t count = reader.ue() + 1;
    if (count > 32) {
        reader.bits(64 * 32);  // past any real header: fails the parse
        return;
    }
    reader.bits(8);
    for (std::uint32_t i = 0; i < count; ++i) {
        reader.ue();
        reader.ue();
        reader.bits(1);
    }
    reader.bits(20);
}

// The H.264 profiles whose set carries chroma format, bit depth and scaling matrix fields. Any
// other profile leaves parseSps at its defaults of 4:2:0 and 8 bits.
bool hasChromaFields(std::uint32_t profile) {
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

// Keeps only what sizes pictures: chroma format, depth, size in macroblocks, frame or field
// coding, and reference count. From the usability part it also keeps the reorder and buffering
// counts. Every other field is read only to move past it.
std::optional<PictureNeeds> parseSps(const std::uint8_t* nal, std::size_t size) {
    BitReader reader(unescaped(nal, size));
    reader.bits(8);  // the NAL header
    const std::uint32_t profile = reader.bits(8);
    reader.bits(16);  // constraints, level
    reader.ue();      // the set's id
    std::uint32_t chroma = 1;
    std::uint32_t bits = 8;
    if (hasChromaFields(profile)) {
        chroma = reader.ue();
        // The separate colour plane flag exists only for 4:4:4.
        if (chroma == 3) {
            reader.bits(1);
        }
        // Each depth is 8 plus at most 6; anything far beyond is damage
        // (and would wrap round to a few bits).
        const std::uint32_t lumaExtra = reader.ue();
        const std::uint32_t chromaExtra = reader.ue();
        if (lumaExtra > 8 || chromaExtra > 8) {
            return std::nullopt;
        }
        // The larger of the two depths counts: a luma extra of 2 and a chroma extra of 0 give 10
        // bits.
        bits = 8 + std::max(lumaExtra, chromaExtra);
        reader.bits(1);
        // The scaling matrix flag. Six 4x4 lists follow, then two 8x8 lists, or six 8x8 lists for
        // 4:4:4.
        if (reader.bits(1) != 0) {
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && !reader.failed(); ++i) {
                if (reader.bits(1) != 0) {
                    skipScalingList(reader, i < 6 ? 16 : 64);
                }
            }
            if (reader.failed()) {
                return std::nullopt;
            }
        }
    }
    reader.ue();  // log2 of the largest frame number
    // Order type 0 carries one more ue value. Type 1 carries a flag, two signed offsets and a
    // cycle of offsets. Any other type carries nothing here.
    const std::uint32_t orderType = reader.ue();
    if (orderType == 0) {
        reader.ue();
    } else if (orderType == 1) {
        reader.bits(1);
        reader.se();
        reader.se();
        const std::uint32_t cycle = reader.ue();
        if (cycle > 255) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < cycle; ++i) {
            reader.se();
        }
    }
    const std::uint32_t references = reader.ue();
    reader.bits(1);
    // Width is in 16-pixel macroblocks. Height is in map units, which count double when fields are
    // allowed (see the height below).
    const std::uint32_t widthInBlocks = reader.ue() + 1;
    const std::uint32_t heightInUnits = reader.ue() + 1;
    const bool framesOnly = reader.bits(1) != 0;
    if (!framesOnly) {
        reader.bits(1);
    }
    reader.bits(1);
    // The four crop offsets are read and dropped, so the size stays macroblock aligned. A
    // 1080-line stream coded as 68 macroblock rows gives 1088.
    if (reader.bits(1) != 0) {  // cropping
        for (int i = 0; i < 4; ++i) {
            reader.ue();
        }
    }
    // Starts at the declared reference count. The bitstream restrictions below may raise it with
    // the reorder and buffering counts.
    std::uint32_t kept = references;
    if (reader.bits(1) != 0) {  // video usability information
        // The `&&` reads the 8-bit aspect ratio code only when its flag is set. Code 255 adds a
        // 16-bit width and a 16-bit height.
        if (reader.bits(1) != 0 && reader.bits(8) == 255) {
            reader.bits(32);
        }
        if (reader.bits(1) != 0) {
            reader.bits(1);
        }
        // Video format (3 bits) and full range flag, then an optional 24-bit colour description.
        if (reader.bits(1) != 0) {
            reader.bits(4);
            if (reader.bits(1) != 0) {
                reader.bits(24);
            }
        }
        if (reader.bits(1) != 0) {
            reader.ue();
            reader.ue();
        }
        // Timing: units per tick, time scale, then the fixed frame rate flag.
        if (reader.bits(1) != 0) {
            reader.bits(32);
            reader.bits(32);
            reader.bits(1);
        }
        const bool nalHrd = reader.bits(1) != 0;
        if (nalHrd) {
            skipHrd(reader);
        }
        const bool vclHrd = reader.bits(1) != 0;
        if (vclHrd) {
            skipHrd(reader);
        }
        // The low delay flag exists only when either HRD part is present.
        if (nalHrd || vclHrd) {
            reader.bits(1);
        }
        reader.bits(1);
        if (reader.bits(1) != 0) {  // the bitstream's restrictions
            // The motion vector flag, then maximum bytes per picture, bits per macroblock and the
            // two motion vector length limits.
            reader.bits(1);
            for (int i = 0; i < 4; ++i) {
                reader.ue();
            }
            const std::uint32_t reordered = reader.ue();
            const std::uint32_t buffered = reader.ue();
            if (!reader.failed()) {
                kept = std::max({kept, reordered, buffered});
            }
        }
        // A damaged or cut usability part leaves what came before it.
        if (reader.failed()) {
            kept = references;
        }
    } else if (reader.failed()) {
        return std::nullopt;
    }
    // `chroma` must stay within 0..3 to index kSampling below. The 1024 limit caps a picture at
    // 16384 pixels a side, or 32768 lines when fields double the height.
    if (chroma > 3 || bits > 16 || references > 16 || widthInBlocks > 1024 ||
        heightInUnits > 1024) {
        return std::nullopt;
    }
    PictureNeeds needs;
    needs.width = static_cast<int>(widthInBlocks * 16);
    needs.height = static_cast<int>(heightInUnits * 16 * (framesOnly ? 1 : 2));
    static const char* const kSampling[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};
    needs.sampling = kSampling[chroma];
    needs.bits = static_cast<int>(bits);
    needs.referenceFrames = static_cast<int>(references);
    // Clamped to 1..16: a set that declares 0 references still keeps the picture being decoded.
    needs.keptPictures = static_cast<int>(std::clamp<std::uint32_t>(kept, 1, 16));
    // For 1920x1088 at 4:2:0 and 8 bits: 2088960 samples times 3/2 gives 3133440 bytes. At 10 bits
    // the same picture takes twice that, 6266880.
    const std::int64_t samples = std::int64_t{needs.width} * needs.height;
    // A picture without colour is decoded with neutral colour planes.
    const std::int64_t planes = chroma == 3   ? 3 * samples
                                : chroma == 2 ? 2 * samples
                                              : samples * 3 / 2;
    needs.pictureBytes = planes * (bits > 8 ? 2 : 1);
    return needs;
}

}  // namespace

// For 1920x1088, 4:2:0, 8 bits and one reference the text is "1920x1088 pictures, 4:2:0 at 8 bits,
// 1 reference frame". Zero references leaves out the last clause.
std::string PictureNeeds::describe() const {
    std::string text = std::to_string(width) + "x" + std::to_string(height) + " pictures, " +
                       sampling + " at " + std::to_string(bits) + " bits";
    if (referenceFrames > 0) {
        text += ", " + std::to_string(referenceFrames) + " reference frame" +
                (referenceFrames == 1 ? "" : "s");
    }
    return text;
}

std::optional<PictureNeeds> h264PictureNeeds(const std::uint8_t* bytes, std::size_t size) {
    // Under 8 bytes there is no room for the avcC header fields read below.
    if (bytes == nullptr || size < 8) {
        return std::nullopt;
    }
    // A first byte of 1 is taken as an avcC record; an Annex B stream starts with a zero byte.
    if (bytes[0] == 1) {
        // avcC: the count of parameter sets at byte 5, each after its length.
        const int sets = bytes[5] & 0x1f;
        std::size_t at = 6;
        // Each set is a 16-bit big-endian length followed by its bytes. The loop stops when no
        // length fits in what is left.
        for (int i = 0; i < sets && at + 2 <= size; ++i) {
            const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
            at += 2;
            if (length == 0 || at + length > size) {
                return std::nullopt;
            }
            // The low five bits of a NAL header give its type; the first set of type 7 is the one
            // used.
            if ((bytes[at] & 0x1f) == 7) {
                return parseSps(bytes + at, length);
            }
            at += length;
        }
        return std::nullopt;
    }
    // Annex B: the first unit of type 7 between start codes.
    for (std::size_t at = 0; at + 3 < size; ++at) {
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 &&
            (bytes[at + 3] & 0x1f) == 7) {
            std::size_t end = at + 3;
            // The unit ends at the next 00 00 01, or at 00 00 00, which marks the zero that opens
            // a four-byte start code. With neither before the last two bytes, the unit runs to the
            // end of the buffer.
            while (end + 2 < size && !(bytes[end] == 0 && bytes[end + 1] == 0 &&
                                       (bytes[end + 2] == 1 || bytes[end + 2] == 0))) {
                ++end;
            }
            if (end + 2 >= size) {
                end = size;
            }
            return parseSps(bytes + at + 3, end - at - 3);
        }
    }
    return std::nullopt;
}

// When the extradata gives no usable set, the container's own fields are used. A negative
// extradata size becomes 0, which h264PictureNeeds rejects.
std::optional<PictureNeeds> pictureNeedsOf(const AVCodecParameters& codec) {
    if (codec.codec_id == AV_CODEC_ID_H264) {
        if (std::optional<PictureNeeds> needs = h264PictureNeeds(
                codec.extradata, static_cast<std::size_t>(std::max(0, codec.extradata_size)))) {
            return needs;
        }
    }
    if (codec.width <= 0 || codec.height <= 0) {
        return std::nullopt;
    }
    PictureNeeds needs;
    needs.width = codec.width;
    needs.height = codec.height;
    const auto format = static_cast<AVPixelFormat>(codec.format);
    // The container's format field is read as a pixel format. The descriptor is null for a value
    // libavutil does not know, including none.
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    // An alignment of 1 gives the size with no padding between rows.
    const int bytes =
        described != nullptr ? av_image_get_buffer_size(format, codec.width, codec.height, 1) : -1;
    if (described != nullptr && bytes > 0) {
        needs.bits = described->comp[0].depth;
        // Fewer than three components gives 4:0:0. Otherwise, no horizontal subsampling gives
        // 4:4:4, horizontal subsampling only gives 4:2:2, and both give 4:2:0.
        needs.sampling = described->nb_components < 3    ? "4:0:0"
                         : described->log2_chroma_w == 0 ? "4:4:4"
                         : described->log2_chroma_h == 0 ? "4:2:2"
                                                         : "4:2:0";
        needs.pictureBytes = bytes;
    } else {
        // The format is told only once a picture is decoded: the usual one.
        needs.sampling = "4:2:0";
        // For 1280x720 this gives 1382400 bytes, with `bits` left at 8 and one picture kept.
        needs.pictureBytes = std::int64_t{codec.width} * codec.height * 3 / 2;
    }
    return needs;
}

}  // namespace devhost
