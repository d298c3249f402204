#pragma once

#include <initializer_list>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "tests/support/RunUntil.h"

namespace desktoptest {

inline void settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
}

using testsupport::runUntil;

// The X server maps and exposes windows in its own time: a picture taken
// before that shows an empty screen.
inline void waitUntilPainted(std::initializer_list<QWidget*> windows) {
    runUntil(
        [&] {
            for (QWidget* window : windows) {
                if (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
                    return false;
                }
            }
            return true;
        },
        5000);
    // Painting follows the exposure.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace desktoptest
