/*
 * Caps a plug-in window's size at kLargestWindow in each dimension. The guard is parented to the
 * window, so it dies with it. It filters the window's Resize and Show events and clips the
 * minimum, maximum and current size each time. Only the first oversized request is reported, with
 * the kDone status.
 */
#include "devhost/session/WindowSizeGuard.h"

#include <string>

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include "devhost/support/ExitStatus.h"
#include "devhost/support/OneLine.h"

namespace devhost {

WindowSizeGuard::WindowSizeGuard(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
    keepSane(window);
}

bool WindowSizeGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        keepSane(static_cast<QWidget*>(watched));
    }
    // Returning false lets the window handle the event as usual.
    return false;
}

void WindowSizeGuard::keepSane(QWidget* window) {
    // The larger of the current and minimum size is tested, so a minimum of 100000 x 10 triggers
    // even while the window is still small.
    const QSize asked = window->size().expandedTo(window->minimumSize());
    if (asked.width() <= kLargestWindow && asked.height() <= kLargestWindow) {
        return;
    }
    if (!noted) {
        noted = true;
        reportError(kDone, QString("the plug-in's window asks for %1 x %2 pixels; the host keeps "
                                   "it to %3 x %3")
                               .arg(asked.width())
                               .arg(asked.height())
                               .arg(kLargestWindow));
    }
    const QSize largest(kLargestWindow, kLargestWindow);
    // A layout that fixes the window's size would ask for it again.
    if (QLayout* layout = window->layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    window->setMinimumSize(window->minimumSize().boundedTo(largest));
    window->setMaximumSize(window->maximumSize().boundedTo(largest));
    // This resize raises another Resize event that comes back through the filter, but it now finds
    // the size within bounds and returns early.
    window->resize(window->size().boundedTo(largest));
}

}  // namespace devhost
