#include "devhost/playback/VideoView.h"

#include <QPainter>

namespace devhost {

VideoView::VideoView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::showPicture(const QImage& picture) {
    shown = picture;
    update();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (shown.isNull()) {
        return;
    }
    const QSize fitted = shown.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, shown);
}

}  // namespace devhost
