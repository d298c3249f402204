#pragma once

#include <QImage>
#include <QWidget>

namespace devhost {

// The player window's picture: the frame playing now, fitted with its
// shape kept, on black. Pictures come converted at the size they are shown
// (areaChanged says it) and are then drawn as they are; one of another size
// (converted before the area changed) is scaled to fit.
class VideoView : public QWidget {
    Q_OBJECT

public:
    explicit VideoView(QWidget* parent = nullptr);

    const QImage& picture() const { return shown; }
    QSize sizeHint() const override { return {320, 180}; }

public slots:
    // A null picture empties the view.
    void showPicture(const QImage& picture);

signals:
    // The area pictures are shown in changed size, in device pixels.
    void areaChanged(QSize devicePixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage shown;
};

}  // namespace devhost
