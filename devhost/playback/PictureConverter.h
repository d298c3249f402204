#pragma once

#include <QImage>
#include <QSize>

#include "devhost/playback/PicturePool.h"

struct AVFrame;
struct SwsContext;

namespace devhost {

// A decoded picture kept for converting again (a reference on the decoder's
// frame, so its memory counts where the decoder's does).
class PictureSource {
public:
    // Null when the frame cannot be referenced (no memory).
    static std::shared_ptr<const PictureSource> of(const AVFrame& frame);
    ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    const AVFrame& frame() const { return *kept; }
    // The bytes of the decoder's buffers it holds.
    qint64 bytes() const;

private:
    explicit PictureSource(AVFrame* kept) : kept(kept) {}
    AVFrame* kept;
};

// Turns decoded pictures into images the window paints, with libswscale, at
// the size they are shown: fitted into the video area with the picture's
// shape kept (its pixels' own aspect included), and never more than
// kLargestShown pixels on the longer side. The images come from a pool,
// reused from picture to picture. The context is kept while the pictures
// keep their size and format.
class PictureConverter {
public:
    static constexpr int kLargestShown = 1920;
    // Pictures the pool keeps for reuse: the one shown and the next.
    static constexpr int kPooled = 2;

    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // The size a picture of `width` x `height` pixels, each `pixelAspect`
    // times as wide as high, is shown at in `area`; its own shape's size
    // when the area is empty.
    static QSize shownSize(int width, int height, double pixelAspect, QSize area);

    // A null image when the picture cannot be converted (an unknown format,
    // no memory).
    QImage convert(const AVFrame& frame, QSize area);

    const PicturePool& pool() const { return images; }

private:
    SwsContext* context = nullptr;
    PicturePool images{kPooled};
};

}  // namespace devhost
