#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace devhost {

// Keeps a plug-in's window to a size a screen can show. A window that asks
// for more (a minimum of 100000 x 100000, or the width of a name a megabyte
// long in a window that grows with its texts) would have the toolkit
// allocate gigabytes for its pixels, or the display server refuse it: it is
// cut back to kLargestWindow at once, and one line on stderr says so. The
// plug-in broke no rule of its contract, so the run's status stays its own.
class WindowSizeGuard : public QObject {
public:
    static constexpr int kLargestWindow = 4096;

    // Watches `window` for as long as both live; looks at it at once too.
    explicit WindowSizeGuard(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepSane(QWidget* window);

    bool noted = false;
};

}  // namespace devhost
