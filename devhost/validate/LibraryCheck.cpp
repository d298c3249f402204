/*
 * Checks the built plug-in library itself and returns one line per finding. libraryFindings lists
 * the symbols exported besides the entry point, showing at most three of them. It then loads and
 * unloads the library in a forked child, so that whatever the library's static code does stays out
 * of the validator's process. The child reports through its exit status and is killed after ten
 * seconds or when a stop is requested.
 */
#include "devhost/validate/LibraryCheck.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "devhost/loader/LibraryHygiene.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

constexpr std::size_t kNamesShown = 3;
constexpr auto kTimeAllowed = std::chrono::seconds(10);

// Loads and unloads the library in a child of its own, whose static
// constructors may do anything: true when its code is still mapped after.
bool staysMappedInAChild(const std::string& library) {
    const pid_t child = ::fork();
    if (child == 0) {
        becomeCaseChild();
        // The child's output goes to /dev/null, so whatever the library prints is not mixed into
        // the validator's output.
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        ::_exit(staysMappedAfterUnloading(library) ? 1 : 0);
    }
    // A failed fork gives no finding.
    if (child < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kTimeAllowed;
    int status = 0;
    for (;;) {
        // Polls with WNOHANG every 5 ms rather than blocking, so the deadline and a stop request
        // are noticed; EINTR just polls again.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            break;
        }
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() > deadline ||
            stopRequested()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only a normal exit with status 1 counts; a crash or exit status 0 does not.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

std::vector<std::string> libraryFindings(const std::string& library) {
    std::vector<std::string> findings;
    const std::vector<std::string> extra = exportsBesidesTheEntryPoint(library);
    if (!extra.empty()) {
        std::string names;
        // With five extra symbols the line reads "5 symbol(s) ... (a, b, c, ...)".
        for (std::size_t i = 0; i < extra.size() && i < kNamesShown; ++i) {
            names += (i == 0 ? "" : ", ") + extra[i];
        }
        findings.push_back(
            "it exports " + std::to_string(extra.size()) + " symbol(s) besides _getPlugin (" +
            names + (extra.size() > kNamesShown ? ", ..." : "") +
            "), which bind to other plug-ins' symbols: build it with "
            "quarn_add_plugin(), or link it with the Quarn package's version script");
    }
    if (staysMappedInAChild(library)) {
        findings.push_back(
            "it stays loaded after it is unloaded (a symbol of its, such as a GNU-unique one, "
            "keeps it): a player that unloads plug-ins cannot; build it with quarn_add_plugin()");
    }
    return findings;
}

}  // namespace devhost
