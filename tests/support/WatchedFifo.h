#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// A FIFO that tells whether anything opened it for reading while it was
// watched: a label that took a name for markup would load an image from it.
// A reader is let go at once (it reads an empty file), so a test that finds
// one fails rather than hangs.
class WatchedFifo {
public:
    explicit WatchedFifo(std::string path) : path(std::move(path)) {
        made = ::mkfifo(this->path.c_str(), 0600) == 0;
        watcher = std::thread([this] {
            while (!stopping.load()) {
                // Only succeeds while someone has the FIFO open for reading,
                // a reader waiting in its open() included; closing it again
                // gives that reader its end of file.
                const int descriptor =
                    ::open(this->path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    opened.store(true);
                    ::close(descriptor);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;
    ~WatchedFifo() {
        stopWatching();
        ::unlink(path.c_str());
    }

    bool exists() const { return made; }

    // Whether anything opened it for reading up to now. The watch goes on
    // until the FIFO is removed, so that a later reader is let go too.
    bool wasOpened() const { return opened.load(); }

private:
    void stopWatching() {
        stopping.store(true);
        if (watcher.joinable()) {
            watcher.join();
        }
    }

    const std::string path;
    bool made = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> opened{false};
    std::thread watcher;
};

}  // namespace testsupport
