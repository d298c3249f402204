/*
 * Shows the picture handed to showPicture centred in the widget with its shape kept, and fills
 * only the margins it leaves with black. showPicture stores the picture and schedules a repaint,
 * and paintEvent does the fitting in device pixels. resizeEvent reports each new size in device
 * pixels through areaChanged, so that pictures can come already converted to the size they are
 * shown at.
 */
#include "devhost/playback/VideoView.h"

#include <cstdlib>

#include <QPainter>
#include <QResizeEvent>

namespace devhost {

VideoView::VideoView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 90);
    // paintEvent covers every pixel, with the picture or with black, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::showPicture(const QImage& picture) {
    shown = picture;
    update();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize area = size() * ratio;
    QSize fitted = shown.size().scaled(area, Qt::KeepAspectRatio);
    // A picture converted for this area is drawn pixel for pixel.
    if (std::abs(fitted.width() - shown.width()) <= 1 &&
        std::abs(fitted.height() - shown.height()) <= 1) {
        // Rounding in scaled() can miss by a pixel. For example, a 1919x1080 picture in a
        // 1920x1080 area fits as 1920x1080, but it keeps its own size so that it is not resampled.
        fitted = shown.size();
    }
    const QRectF target(QPointF((area.width() - fitted.width()) / 2 / ratio,
                                (area.height() - fitted.height()) / 2 / ratio),
                        QSizeF(fitted) / ratio);
    // Black around the picture only: the picture covers the rest.
    const QRectF whole(rect());
    painter.fillRect(QRectF(whole.topLeft(), QPointF(whole.right() + 1, target.top())), Qt::black);
    painter.fillRect(
        QRectF(QPointF(whole.left(), target.bottom()), whole.bottomRight() + QPointF(1, 1)),
        Qt::black);
    painter.fillRect(QRectF(QPointF(whole.left(), target.top()), target.bottomLeft()), Qt::black);
    painter.fillRect(QRectF(target.topRight(), QPointF(whole.right() + 1, target.bottom())),
                     Qt::black);
    painter.drawImage(target, shown);
}

void VideoView::resizeEvent(QResizeEvent*) {
    emit areaChanged(size() * devicePixelRatioF());
}

}  // namespace devhost
