#include "devhost/support/StopSignals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace devhost {

namespace {

volatile std::sig_atomic_t requested = 0;
int signalPipe[2] = {-1, -1};
bool endedByHost = false;

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};

// The folders a forced stop removes: a slot's path is written before it is
// marked used and unmarked before it is cleared, so the handler, which may
// come between any two of those steps, reads only whole paths.
constexpr int kFolders = 6;
char folders[kFolders][PATH_MAX];
volatile std::sig_atomic_t folderUsed[kFolders] = {};

// Empties the folder `name` in the folder `parent` (a descriptor, or
// AT_FDCWD) and removes it, with nothing but system calls: the handler may
// have interrupted the allocator. Folders inside it (the sound server's
// client makes one in the runtime folder) are emptied the same way, a few
// levels deep.
void emptyAndRemove(int parent, const char* name, int depth) {
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // A file of the host's own: an output not yet renamed into place.
        if (errno == ENOTDIR) {
            ::unlinkat(parent, name, 0);
        }
        return;
    }
    alignas(dirent64) char entries[4096];
    for (ssize_t count; (count = ::getdents64(descriptor, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            if (entry->d_type == DT_DIR && depth > 0) {
                emptyAndRemove(descriptor, entry->d_name, depth - 1);
            } else {
                ::unlinkat(descriptor, entry->d_name, 0);
            }
        }
    }
    ::close(descriptor);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void removeFolders() {
    for (int i = 0; i < kFolders; ++i) {
        if (folderUsed[i] != 0) {
            emptyAndRemove(AT_FDCWD, folders[i], 4);
        }
    }
}

// The signals a crash ends the process with (std::terminate's abort among
// them, for a plug-in library whose static constructor throws inside
// dlopen, where no handler can catch it), and what they did before.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction beforeCrash[std::size(kCrashes)];
bool crashCaught[std::size(kCrashes)] = {};

void onCrash(int number, siginfo_t* info, void*) {
    removeFolders();
    for (std::size_t i = 0; i < std::size(kCrashes); ++i) {
        if (kCrashes[i] == number) {
            sigaction(number, &beforeCrash[i], nullptr);
        }
    }
    // The default action takes it from here: a fault comes again as the faulting
    // instruction runs again; a signal that was sent is sent again.
    if (info->si_code <= 0) {
        std::raise(number);
    }
}

void onSignal(int number) {
    // A second request ends the process at once: a plug-in stuck in its own
    // code never reaches the next check.
    if (requested != 0) {
        removeFolders();
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    const int savedErrno = errno;
    requested = 1;
    const char byte = 1;
    // Nothing else is safe inside a signal handler. A full pipe already
    // holds a request, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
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
    for (const int stop : kStops) {
        sigaction(stop, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Only a crash that would leave no trace: a sanitizer's report, or a
    // debugger reading a core dump, needs the library's copy to name the
    // plug-in's functions.
    rlimit core{};
    const bool dumpsCore = ::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0;
    for (std::size_t i = 0; i < std::size(kCrashes) && !dumpsCore; ++i) {
        if (sigaction(kCrashes[i], nullptr, &beforeCrash[i]) == 0 &&
            (beforeCrash[i].sa_flags & SA_SIGINFO) == 0 && beforeCrash[i].sa_handler == SIG_DFL) {
            sigaction(kCrashes[i], &crash, nullptr);
            crashCaught[i] = true;
        }
    }
    // A plug-in's code may call exit() too, from under the objects that
    // would remove them.
    static bool once = std::atexit(removeFolders) == 0;
    static_cast<void>(once);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : kStops) {
        sigaddset(&stops, stop);
    }
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

bool stopRequested() {
    return requested != 0;
}

int stopDescriptor() {
    return signalPipe[1];
}

void quitEventLoopOnStop() {
    static bool watching = false;
    if (signalPipe[1] == -1 || watching) {
        return;
    }
    watching = true;
    // Only noticed, never read from: the host's writes wait on the same
    // socket, and the request itself is the flag.
    auto* notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        endEventLoop(0);
    });
}

void becomeCaseChild() {
    for (const int stop : kStops) {
        std::signal(stop, SIG_DFL);
    }
    for (std::size_t i = 0; i < std::size(kCrashes); ++i) {
        if (crashCaught[i]) {
            sigaction(kCrashes[i], &beforeCrash[i], nullptr);
        }
    }
    for (int i = 0; i < kFolders; ++i) {
        folderUsed[i] = 0;
    }
}

void endEventLoop(int status) {
    endedByHost = true;
    // Every loop running on this thread ends, the innermost first.
    QCoreApplication::exit(status);
}

bool eventLoopEndedByHost() {
    return endedByHost;
}

void removeOnForcedStop(const std::string& folder) {
    if (folder.empty() || folder.size() >= PATH_MAX) {
        return;
    }
    for (int i = 0; i < kFolders; ++i) {
        if (folderUsed[i] == 0) {
            std::memcpy(folders[i], folder.c_str(), folder.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            folderUsed[i] = 1;
            return;
        }
    }
}

void forgetOnForcedStop(const std::string& folder) {
    for (int i = 0; i < kFolders; ++i) {
        if (folderUsed[i] != 0 && folder == folders[i]) {
            folderUsed[i] = 0;
        }
    }
}

}  // namespace devhost
