// How long the user interface thread goes without turning its event loop
// while the player window plays a file, set beside the same measurement of
// the same window with nothing playing. A 1 ms timer notes each turn; for
// each phase the probe prints the largest gap between two turns, its 99th
// and 99.9th percentiles and how many gaps were longer than the file's
// frame interval, then the longest single event the thread handled while
// playing and what it was.
//
// The idle phase is the machine's own floor: where the operating system or
// a virtual machine's host leaves a ready thread waiting, a window that does
// nothing stalls too, and the playing figures are read against it. A
// measurement, not a test:
//
//   xvfb-run -a build/default/bench/playback_gap_probe clip.mkv

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "devhost/app/ControlWindow.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/session/HostSession.h"

namespace {

// The time this thread has run, in nanoseconds.
qint64 threadNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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
        const bool handled =
            measuring ? deliverWhilePlaying(receiver, event, profileName(receiver, event))
                      : QApplication::notify(receiver, event);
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

    // Each outermost event while playing, on its own: run under
    //   valgrind --tool=callgrind --collect-atstart=no
    //            --toggle-collect='*deliverWhilePlaying*'
    // the probe writes one profile per event, named by the event's type and
    // receiver, whose total is that event's instructions. The name is made
    // before the event is collected, and only under valgrind.
    __attribute__((noinline)) bool deliverWhilePlaying(QObject* receiver, QEvent* event,
                                                       [[maybe_unused]] const QByteArray& name) {
        const bool handled = QApplication::notify(receiver, event);
#ifdef CALLGRIND_DUMP_STATS_AT
        CALLGRIND_DUMP_STATS_AT(name.constData());
#endif
        return handled;
    }

    static QByteArray profileName([[maybe_unused]] QObject* receiver,
                                  [[maybe_unused]] QEvent* event) {
#ifdef CALLGRIND_DUMP_STATS_AT
        if (RUNNING_ON_VALGRIND) {
            return "event type " + QByteArray::number(event->type()) + " to a " +
                   receiver->metaObject()->className();
        }
#endif
        return QByteArray();
    }

    bool measuring = false;
    int depth = 0;
    qint64 longestNs = 0;
    qint64 longestRunNs = 0;
    int longestType = 0;
    QByteArray longestReceiver;
};

// Notes the wall time between event-loop turns while it runs.
class TurnGaps {
public:
    TurnGaps() {
        turns.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turns, &QTimer::timeout, [this] {
            gapsNs.push_back(sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
    }

    void start() {
        gapsNs.clear();
        sinceTurn.start();
        turns.start(1);
    }

    void stop() { turns.stop(); }

    void print(const char* phase, double frameMs) {
        std::sort(gapsNs.begin(), gapsNs.end());
        if (gapsNs.empty()) {
            return;
        }
        const auto percentile = [this](double share) {
            const auto at = static_cast<size_t>(share * static_cast<double>(gapsNs.size() - 1));
            return gapsNs[at] / 1e6;
        };
        const auto over = std::count_if(gapsNs.begin(), gapsNs.end(),
                                        [frameMs](qint64 gap) { return gap / 1e6 > frameMs; });
        std::printf(
            "%-8s %6zu turns; gap between turns: largest %7.2f ms, 99.9th percentile %6.2f ms, "
            "99th %5.2f ms; %ld longer than a frame\n",
            phase, gapsNs.size(), gapsNs.back() / 1e6, percentile(0.999), percentile(0.99),
            static_cast<long>(over));
    }

private:
    QTimer turns;
    QElapsedTimer sinceTurn;
    std::vector<qint64> gapsNs;
};

// Runs the event loop, waiting for events rather than polling for them.
void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
    // part of neither phase.
    runEventsFor(1000);
    if (!controls.play(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", controls.statusText().toLocal8Bit().constData());
        return 1;
    }
    // Opened, then held at its first moment while the idle phase runs as
    // long as the file plays.
    controls.engine().pause();
    const double seconds = controls.engine().duration();
    TurnGaps gaps;
    const qint64 ranBeforeIdle = threadNs();
    gaps.start();
    runEventsFor(static_cast<int>(seconds * 1000));
    gaps.stop();
    const qint64 ranIdle = threadNs() - ranBeforeIdle;

    int frames = 0;
    QObject::connect(&controls.engine(), &devhost::PlaybackEngine::pictureChanged,
                     [&frames](const QImage& picture) { frames += picture.isNull() ? 0 : 1; });
    QObject::connect(&controls.engine(), &devhost::PlaybackEngine::finished, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    TurnGaps playingGaps;
    playingGaps.start();
    application.measuring = true;
    const qint64 ranBefore = threadNs();
    controls.engine().play();
    QApplication::exec();
    const qint64 ran = threadNs() - ranBefore;
    playingGaps.stop();

    const double frameMs = frames > 0 ? seconds * 1000.0 / frames : 40.0;
    std::printf("played %.2f s, %d frames shown, frame interval %.2f ms\n", seconds, frames,
                frameMs);
    gaps.print("idle", frameMs);
    playingGaps.print("playing", frameMs);
    std::printf("the thread's own time in a frame interval: %.2f ms idle, %.2f ms playing\n",
                ranIdle / 1e6 / seconds * frameMs / 1000.0, ran / 1e6 / seconds * frameMs / 1000.0);
    std::printf(
        "longest single event while playing: %.2f ms of wall time (%.2f ms of the thread's "
        "own), type %d to a %s\n",
        application.longestNs / 1e6, application.longestRunNs / 1e6, application.longestType,
        application.longestReceiver.constData());
    return 0;
}
