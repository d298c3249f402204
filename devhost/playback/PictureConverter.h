#pragma once

#include <QImage>

struct AVFrame;
struct SwsContext;

namespace devhost {

// Turns decoded pictures into images the window paints, with libswscale.
// A picture larger than the largest shown is scaled down on the way (its
// shape kept), so a frame in the queue never costs more than about 15 MB
// however large the source claims to be; the context is kept while the
// pictures keep their size and format.
class PictureConverter {
public:
    static constexpr int kLargestShown = 1920;

    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // A null image when the picture cannot be converted (an unknown format,
    // no memory).
    QImage convert(const AVFrame& frame);

private:
    SwsContext* context = nullptr;
};

}  // namespace devhost
