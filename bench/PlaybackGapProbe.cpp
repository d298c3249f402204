// The longest the user interface thread goes without turning its event
// loop while the player window plays a file: a 1 ms timer notes each turn,
// and the largest gap between two is printed with the file's frame interval
// once the file has played to its end, both in wall time and in the time
// the thread itself ran (on a loaded machine the wall gap also holds the
// time other processes had the core), with the longest single event the
// thread handled and what it was. The window is shown and painted before
// the file starts. A measurement, not a test:
//
//   xvfb-run -a build/default/bench/playback_gap_probe clip.mkv

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "devhost/ControlWindow.h"
#include "devhost/HostSession.h"
#include "devhost/playback/PlaybackEngine.h"

namespace {

// Times each event the application delivers, outermost only: the longest
// one is the longest any handler held the thread.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        QElapsedTimer took;
        took.start();
        const qint64 ranBefore = threadNs();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 wall = took.nsecsElapsed();
        if (measuring && wall > longestNs) {
            longestNs = wall;
            longestRunNs = threadNs() - ranBefore;
            longestType = event->type();
            longestReceiver = receiver->metaObject()->className();
        }
        --depth;
        return handled;
    }

    static qint64 threadNs();

    bool measuring = false;
    int depth = 0;
    qint64 longestNs = 0;
    qint64 longestRunNs = 0;
    int longestType = 0;
    QByteArray longestReceiver;
};

// The time this thread has run, in nanoseconds.
qint64 TimedApplication::threadNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: playback_gap_probe MEDIA-FILE\n");
        return 2;
    }
    // Never started: the window plays without a plug-in.
    devhost::HostSession session("no library");
    devhost::ControlWindow controls(session);
    controls.show();
    // Shown and painted first: the window's first paint (fonts, styles) is
    // not part of playing.
    QElapsedTimer showing;
    showing.start();
    while (showing.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!controls.play(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", controls.statusText().toLocal8Bit().constData());
        return 1;
    }
    const double seconds = controls.engine().duration();
    int frames = 0;
    QObject::connect(&controls.engine(), &devhost::PlaybackEngine::pictureChanged,
                     [&frames](const QImage& picture) { frames += picture.isNull() ? 0 : 1; });
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 largestNs = 0;
    qint64 largestRunNs = 0;
    qint64 ranAtTurn = TimedApplication::threadNs();
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 ran = TimedApplication::threadNs();
        largestNs = std::max(largestNs, sinceTurn.nsecsElapsed());
        largestRunNs = std::max(largestRunNs, ran - ranAtTurn);
        sinceTurn.restart();
        ranAtTurn = ran;
    });
    turns.start(1);
    application.measuring = true;
    QObject::connect(&controls.engine(), &devhost::PlaybackEngine::finished, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    QApplication::exec();
    std::printf(
        "played %.2f s, %d frames shown, frame interval %.2f ms; largest gap between "
        "event-loop turns (a 1 ms timer): %.2f ms of wall time, %.2f ms of the thread's own "
        "time\n",
        seconds, frames, frames > 0 ? seconds * 1000.0 / frames : 0.0, largestNs / 1e6,
        largestRunNs / 1e6);
    std::printf(
        "longest single event: %.2f ms of wall time (%.2f ms of the thread's own), "
        "type %d to a %s\n",
        application.longestNs / 1e6, application.longestRunNs / 1e6, application.longestType,
        application.longestReceiver.constData());
    return 0;
}
