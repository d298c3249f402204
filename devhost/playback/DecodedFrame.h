#pragma once

#include <QImage>

namespace devhost {

// One moment of what plays: a picture to show at `seconds` from the start
// of the source, or, for a source without video, only the moment (a null
// picture), so that the clock still has something to keep time by.
struct DecodedFrame {
    QImage picture;
    double seconds = 0.0;

    qint64 bytes() const { return picture.isNull() ? 0 : picture.sizeInBytes(); }
};

}  // namespace devhost
