/*
 * Keeps decoded frames alive by reference and scales them into pooled RGB32 images with
 * libswscale. PictureSource clones a frame so that its buffers stay counted with the decoder's.
 * convert() works out the shown size, then reuses one cached scaling context while the frame's
 * size and format hold. It takes a buffer of that size from the pool and scales the whole frame
 * into it in one call.
 */
#include "devhost/playback/PictureConverter.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace devhost {

std::shared_ptr<const PictureSource> PictureSource::of(const AVFrame& frame) {
    // av_frame_clone takes new references on the frame's buffers instead of copying the pixels, so
    // a null result only means no memory.
    AVFrame* kept = av_frame_clone(&frame);
    if (kept == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<const PictureSource>(new PictureSource(kept));
}

PictureSource::~PictureSource() {
    av_frame_free(&kept);
}

qint64 PictureSource::bytes() const {
    qint64 bytes = 0;
    // Slots the frame does not use are null and add nothing.
    for (const AVBufferRef* buffer : kept->buf) {
        bytes += buffer != nullptr ? static_cast<qint64>(buffer->size) : 0;
    }
    return bytes;
}

PictureConverter::PictureConverter() = default;

PictureConverter::~PictureConverter() {
    sws_freeContext(context);
}

QSize PictureConverter::shownSize(int width, int height, double pixelAspect, QSize area) {
    if (width <= 0 || height <= 0) {
        return QSize();
    }
    // Aspects outside 0.01 to 100 count as square pixels. Example: 720x576 at 16/15 in a 1280x720
    // area is 768 wide, so the scale is min(1280/768, 720/576) = 1.25, giving 960x720.
    const double aspect = pixelAspect > 0.01 && pixelAspect < 100 ? pixelAspect : 1.0;
    double shownWidth = width * aspect;
    double shownHeight = height;
    if (!area.isEmpty()) {
        const double scale =
            std::min(area.width() / shownWidth, static_cast<double>(area.height()) / shownHeight);
        shownWidth *= scale;
        shownHeight *= scale;
    }
    // The cap comes after fitting, so it also holds for an empty area: 3840x2160 becomes
    // 1920x1080.
    const double longer = std::max(shownWidth, shownHeight);
    if (longer > kLargestShown) {
        shownWidth *= kLargestShown / longer;
        shownHeight *= kLargestShown / longer;
    }
    // Rounding never yields a zero side.
    return QSize(std::max(1, static_cast<int>(std::lround(shownWidth))),
                 std::max(1, static_cast<int>(std::lround(shownHeight))));
}

QImage PictureConverter::convert(const AVFrame& frame, QSize area) {
    const double pixelAspect =
        frame.sample_aspect_ratio.num > 0 && frame.sample_aspect_ratio.den > 0
            ? av_q2d(frame.sample_aspect_ratio)
            : 1.0;
    const QSize size = shownSize(frame.width, frame.height, pixelAspect, area);
    if (size.isEmpty()) {
        return QImage();
    }
    // The cached call hands back the same context while every parameter matches; a new frame size,
    // format or shown size replaces it.
    context = sws_getCachedContext(
        context, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), size.width(),
        size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        return QImage();
    }
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order: QImage's RGB32.
    QImage image = images.take(size);
    if (image.isNull()) {
        return QImage();
    }
    // RGB32 is one packed plane, so only the first plane and stride are set, with the pool's
    // padded row length.
    std::uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // A failed scale drops the image, and that sends its buffer back to the pool.
    if (sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0) {
        return QImage();
    }
    return image;
}

}  // namespace devhost
