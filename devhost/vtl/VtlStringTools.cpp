#include "host/VtlStringTools.h"

#include <cstdint>
#include <cstring>

namespace Vantrel {

namespace {

// Eight bytes at a time: no byte has its top bit set.
bool isAscii(const std::string& text) {
    const char* bytes = text.data();
    std::size_t left = text.size();
    std::uint64_t any = 0;
    for (; left >= 8; bytes += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        any |= word;
    }
    for (; left > 0; ++bytes, --left) {
        any |= static_cast<unsigned char>(*bytes);
    }
    return (any & 0x8080808080808080u) == 0;
}

}  // namespace

QString VtlStringTools::fromStdStringUTF8(const std::string& text) {
    // ASCII reads the same as UTF-8 and as Latin-1, and the toolkit turns
    // Latin-1 into its strings faster; anything else is decoded as UTF-8.
    const auto size = static_cast<qsizetype>(text.size());
    return isAscii(text) ? QString::fromLatin1(text.data(), size)
                         : QString::fromUtf8(text.data(), size);
}

}  // namespace Vantrel
