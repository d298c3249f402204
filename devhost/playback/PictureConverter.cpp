#include "devhost/playback/PictureConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace devhost {

PictureConverter::~PictureConverter() {
    sws_freeContext(context);
}

QImage PictureConverter::convert(const AVFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0) {
        return QImage();
    }
    const double scale =
        std::min(1.0, static_cast<double>(kLargestShown) /
                          static_cast<double>(std::max(frame.width, frame.height)));
    const int width = std::max(1, static_cast<int>(frame.width * scale));
    const int height = std::max(1, static_cast<int>(frame.height * scale));
    context = sws_getCachedContext(context, frame.width, frame.height,
                                   static_cast<AVPixelFormat>(frame.format), width, height,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        return QImage();
    }
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order: QImage's RGB32.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return QImage();
    }
    std::uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0) {
        return QImage();
    }
    return image;
}

}  // namespace devhost
