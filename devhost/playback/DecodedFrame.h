#pragma once

#include <QByteArray>
#include <QImage>

namespace devhost {

// One moment of what plays: a picture to show at `seconds` from the start
// of the source, or, for a source without video, only the moment (a null
// picture), so that the clock still has something to keep time by. Sound
// decoded for the audio device comes with it, as 16-bit interleaved samples.
struct DecodedFrame {
    QImage picture;
    QByteArray sound;
    double seconds = 0.0;
    // Whether the clock keeps time by this frame: every picture, and sound
    // where there is no picture.
    bool keepsTime = true;

    qint64 bytes() const { return picture.isNull() ? 0 : picture.sizeInBytes(); }
};

}  // namespace devhost
