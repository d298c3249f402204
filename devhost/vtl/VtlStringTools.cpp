#include "host/VtlStringTools.h"

namespace Vantrel {

namespace {

bool isAscii(const std::string& text) {
    unsigned char any = 0;
    for (const char byte : text) {
        any |= static_cast<unsigned char>(byte);
    }
    return any < 0x80;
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
