// The host's source reader on arbitrary bytes, as the built-in sample is
// read (from memory): scenarios and media alike, through the media library
// under the host's limits. It either plays or names one problem on one line,
// and never crashes, hangs, leaks or opens another file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "devhost/player/PlayerSource.h"
#include "devhost/player/SourceBytes.h"

namespace {

// The name only hints at the format; the last byte picks one, so that the
// demuxers known by their suffix are reached too.
const char* const kNames[] = {"",          "input.avi", "input.ts", "input.m3u8", "input.ffconcat",
                              "input.mp3", "input.aac", "input.png"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* name = size > 0 ? kNames[data[size - 1] % (sizeof(kNames) / sizeof(*kNames))] : "";
    QString error;
    const auto scenario =
        devhost::loadPlayerSource(devhost::SourceBytes::inMemory(QByteArray(
                                      reinterpret_cast<const char*>(data), static_cast<int>(size))),
                                  QString::fromLatin1(name), error);
    // Exactly one of the two: a scenario, or a reason on one line.
    if (scenario.has_value() == !error.isEmpty() || error.contains('\n')) {
        std::abort();
    }
    return 0;
}
