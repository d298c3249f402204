#include "media/MediaNameTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vantrel {

namespace {

char lowerAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Four bytes, each lowered, as one word: two FourCCs equal with ASCII letter
// case ignored exactly when their words are equal.
std::uint32_t loweredWord(const char* fourBytes) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word = word << 8 | static_cast<std::uint8_t>(lowerAscii(fourBytes[i]));
    }
    return word;
}

// The video codec table's keys, each read once as its lowered word, in a
// small open-addressed hash of table positions, made when first needed.
// Where two keys were equal (the table has none) the first would be kept,
// as a scan in table order would find it. Every key is four characters
// long.
class VideoCodecIndex {
public:
    VideoCodecIndex() {
        for (std::size_t i = 0; i < kVideoCodecTable.size(); ++i) {
            const std::uint32_t word = loweredWord(kVideoCodecTable[i].fourCC);
            std::size_t slot = slotOf(word);
            while (positions[slot] != 0 && words[slot] != word) {
                slot = (slot + 1) % kSlots;
            }
            if (positions[slot] == 0) {
                words[slot] = word;
                positions[slot] = static_cast<std::uint8_t>(i + 1);
            }
        }
    }

    const VideoCodecEntry* find(std::uint32_t word) const {
        for (std::size_t slot = slotOf(word); positions[slot] != 0; slot = (slot + 1) % kSlots) {
            if (words[slot] == word) {
                return &kVideoCodecTable[positions[slot] - 1];
            }
        }
        return nullptr;
    }

private:
    // More than the table's entries, so that every probe ends on an empty
    // slot.
    static constexpr std::size_t kSlots = 256;
    static_assert(kVideoCodecTable.size() < kSlots / 2 && kVideoCodecTable.size() < 255);

    static std::size_t slotOf(std::uint32_t word) {
        return static_cast<std::uint32_t>(word * 0x9E3779B1u) >> 24;
    }

    std::array<std::uint32_t, kSlots> words{};
    // A table position plus one; 0: an empty slot.
    std::array<std::uint8_t, kSlots> positions{};
};

const VideoCodecIndex& videoCodecIndex() {
    static const VideoCodecIndex index;
    return index;
}

// The text before the first NUL is exactly four bytes long.
bool isFourBytes(const char* text) {
    return text[0] != '\0' && text[1] != '\0' && text[2] != '\0' && text[3] != '\0' &&
           text[4] == '\0';
}

}  // namespace

MediaNameTable* MediaNameTable::instance() {
    static MediaNameTable shared;
    return &shared;
}

const AudioFormatEntry* MediaNameTable::findAudioFormat(std::uint32_t tag) const {
    const auto wanted = static_cast<std::uint16_t>(tag & 0xFFFFu);
    for (const AudioFormatEntry& entry : kAudioFormatTable) {
        if (entry.tag == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

const VideoCodecEntry* MediaNameTable::findVideoCodec(Quarn::String fourCC) const {
    const VideoCodecEntry* found = nullptr;
    if (fourCC.data != nullptr && isFourBytes(fourCC.data)) {
        found = videoCodecIndex().find(loweredWord(fourCC.data));
    }
    fourCC.clear();
    return found;
}

std::string MediaNameTable::toLowerAscii(const std::string& text) {
    std::string lowered(text);
    for (char& byte : lowered) {
        byte = lowerAscii(byte);
    }
    return lowered;
}

}  // namespace Vantrel
