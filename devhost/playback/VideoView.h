#pragma once

#include <QImage>
#include <QWidget>

namespace devhost {

// The player window's picture: the frame playing now, scaled to fit with
// its shape kept, on black.
class VideoView : public QWidget {
    Q_OBJECT

public:
    explicit VideoView(QWidget* parent = nullptr);

    const QImage& picture() const { return shown; }
    QSize sizeHint() const override { return {320, 180}; }

public slots:
    // A null picture empties the view.
    void showPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown;
};

}  // namespace devhost
