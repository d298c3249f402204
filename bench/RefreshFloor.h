#pragma once

// What every refresh of the information window costs the toolkit alone: the
// sample's six texts set on six labels of a plain window (each emptied first,
// as the refresh empties them), then the window shown and raised.

#include <array>

#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "devhost/player/PlayerModel.h"

namespace benchsupport {

// What the player answers for the built-in sample.
inline devhost::PlayerModel sampleModel() {
    devhost::PlayerModel model;
    model.videoRendererName = "Devhost Video Output";
    model.audioRendererName = "Devhost Audio Output";
    model.streams = {{1, 0x11, "XVID", 0, "MPEG-4 part 2"},
                     {2, 0x21, "", 85, "MP3 (MPEG audio layer 3)"}};
    return model;
}

// The six texts a refresh writes for the built-in sample, in row order.
inline const std::array<QString, 6>& sampleTexts() {
    static const std::array<QString, 6> texts = {
        "Devhost Video Output",     "MPEG-4 part 2",
        "XviD Mpeg-4 Video",        "Devhost Audio Output",
        "MP3 (MPEG audio layer 3)", "MPEG-1 Layer-3 Audio (mp3) (Tag 85)"};
    return texts;
}

// What the toolkit does for one refresh of `window`: its six labels
// emptied, the sample's texts set, the window shown and raised.
inline void refreshLabels(QWidget& window, const std::array<QLabel*, 6>& labels) {
    for (QLabel* label : labels) {
        label->setText(QString());
    }
    for (std::size_t row = 0; row < labels.size(); ++row) {
        labels[row]->setText(sampleTexts()[row]);
    }
    window.show();
    window.raise();
}

class SixLabelWindow {
public:
    SixLabelWindow() {
        auto* grid = new QGridLayout(&window);
        for (int row = 0; row < 6; ++row) {
            labels[row] = new QLabel(&window);
            grid->addWidget(labels[row], row, 1);
        }
    }

    void refresh() { refreshLabels(window, labels); }

private:
    QWidget window;
    std::array<QLabel*, 6> labels{};
};

}  // namespace benchsupport
