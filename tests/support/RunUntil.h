#pragma once

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

// Runs the event loop until `done` or `limitMs` passed; whether it was done.
inline bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

}  // namespace testsupport
