#include "devhost/StopSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace devhost {

namespace {

volatile std::sig_atomic_t requested = 0;
int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    // A second request ends the process at once: a plug-in stuck in its own
    // code never reaches the next check.
    if (requested != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    requested = 1;
    const char byte = 1;
    // Nothing else is safe inside a signal handler. A full pipe already
    // holds a request, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void catchStopSignals() {
    if (signalPipe[0] != -1 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        signalPipe[0] = -1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

bool stopRequested() {
    return requested != 0;
}

void quitEventLoopOnStop() {
    if (signalPipe[1] == -1) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        while (::read(signalPipe[1], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
}

}  // namespace devhost
