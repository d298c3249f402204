/*
 * Runs validation cases, each in a forked child or all in this process, and hands the results on
 * in the cases' order. A `ChildPool` forks up to `jobs` children; each child runs one scenario and
 * writes its seconds and problems to a result pipe, while its stdout and stderr feed a trace pipe.
 * `step` polls those pipes with the stop descriptor, reaps children whose pipes both closed or
 * whose deadline passed, and turns each exit into a `ScenarioResult` through `outcomeOf`.
 * `runCases` parks results that arrive early in a map until every earlier index has been reported.
 */
#include "devhost/validate/CaseRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "devhost/session/HostSession.h"
#include "devhost/session/TraceLog.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a case's trace when no trace is asked for: enough for its
// last lines.
constexpr int kKeptTrace = 256 * 1024;
constexpr std::size_t kTailLines = 20;

// The last `count` lines of `trace`.
std::vector<std::string> lastLines(const QByteArray& trace, std::size_t count) {
    std::vector<std::string> lines;
    // A trailing newline is dropped first, so "a\nb\n" gives the lines "a" and "b", with no empty
    // line after them.
    int end = trace.size();
    if (end > 0 && trace[end - 1] == '\n') {
        --end;
    }
    while (end > 0 && lines.size() < count) {
        // lastIndexOf gives -1 when no newline is left, so `start` becomes 0 and the first line is
        // taken whole.
        const int start = trace.lastIndexOf('\n', end - 1) + 1;
        lines.push_back(trace.mid(start, end - start).toStdString());
        end = start - 1;
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// Where the case stood: its last step marker ("-- step 3 ...").
std::string lastPlace(const QByteArray& trace) {
    // A step marker at the very start of the trace has no newline before it, so it is looked for
    // on its own; "\n-- " is skipped by 4 bytes and a leading "-- " by 3.
    const int marker = trace.startsWith("-- ") ? 0 : -1;
    const int found = trace.lastIndexOf("\n-- ");
    const int start = found >= 0 ? found + 4 : (marker == 0 ? 3 : -1);
    // An empty trace, or one without any marker, means the case never reached a step.
    if (start < 0) {
        return "construction";
    }
    const int end = trace.indexOf('\n', start);
    return trace.mid(start, end < 0 ? -1 : end - start).toStdString();
}

std::string signalName(int number) {
    // sigabbrev_np gives the name without its "SIG" prefix ("SEGV" becomes "SIGSEGV"), and null
    // for numbers it does not know, which then read "signal 64".
    const char* abbreviation = ::sigabbrev_np(number);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(number);
}

// The child's whole life: the case, its result on `resultPipe`, its trace
// and whatever the plug-in prints on `tracePipe`.
[[noreturn]] void runInChild(const Scenario& scenario, const RunnerOptions& options, int resultPipe,
                             int tracePipe) {
    becomeCaseChild();
    ::dup2(tracePipe, STDOUT_FILENO);
    ::dup2(tracePipe, STDERR_FILENO);
    ::close(tracePipe);
    ScenarioResult result;
    {
        // The trace log lives only while the scenario runs and is destroyed before the result is
        // written.
        TraceLog trace;
        result = runScenario(
            scenario, options.library, [&trace](HostSession& session) { trace.attach(session); },
            options.rules);
    }
    // The result protocol is the seconds on the first line, then one problem per line, each ending
    // in '\n'; outcomeOf takes the final newline as proof that the write was complete.
    QByteArray lines = QByteArray::number(result.seconds) + '\n';
    for (const std::string& problem : result.problems) {
        lines += QByteArray::fromStdString(problem) + '\n';
    }
    // _exit leaves the forked copy's atexit handlers and static destructors unrun; status 3 tells
    // the parent the case was interrupted.
    writeAll(resultPipe, lines);
    ::_exit(result.interrupted ? 3 : 0);
}

// One running case: its pipe read ends (-1 once closed), the bytes read so far from each, and the
// deadline after which it is killed.
struct Child {
    std::size_t index = 0;
    pid_t pid = -1;
    int result = -1;
    int trace = -1;
    QByteArray resultBytes;
    QByteArray traceBytes;
    Clock::time_point started;
    Clock::time_point deadline;
};

// Reads what `descriptor` holds now; closes it at its end.
void drain(int& descriptor, QByteArray& into, int keep) {
    char buffer[65536];
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
        into.append(buffer, static_cast<int>(count));
        // A positive `keep` caps the buffer by dropping its oldest bytes; 0 keeps everything.
        if (keep > 0 && into.size() > keep) {
            into.remove(0, into.size() - keep);
        }
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(descriptor);
        descriptor = -1;
    }
}

ScenarioResult outcomeOf(const Child& child, int status, bool timedOut,
                         const RunnerOptions& options) {
    ScenarioResult result;
    // Measured by the parent and used for kills and crashes; a clean exit replaces it with the
    // child's own figure.
    result.seconds = std::chrono::duration<double>(Clock::now() - child.started).count();
    const std::string place = lastPlace(child.traceBytes);
    if (timedOut) {
        result.problems.push_back("no answer in " + std::to_string(options.timeoutSeconds) +
                                  " s at " + place);
    } else if (WIFSIGNALED(status)) {
        result.problems.push_back("crashed (" + signalName(WTERMSIG(status)) + ") at " + place);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        result.interrupted = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && child.resultBytes.endsWith('\n')) {
        // split leaves an empty last element after the final '\n', which the loop skips:
        // "1.5\nx\n" gives seconds 1.5 and the single problem "x".
        const QList<QByteArray> lines = child.resultBytes.split('\n');
        result.seconds = lines.first().toDouble();
        for (int i = 1; i + 1 < lines.size(); ++i) {
            result.problems.push_back(lines[i].toStdString());
        }
    } else {
        // A sanitizer's report, or exit() from the plug-in's code.
        result.problems.push_back("crashed (exit status " +
                                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                  ") at " + place);
    }
    result.traceTail = lastLines(child.traceBytes, kTailLines);
    return result;
}

class ChildPool {
public:
    explicit ChildPool(const RunnerOptions& options) : options(options) {}
    ~ChildPool() { killAll(); }

    // A `jobs` of zero or less still allows one child.
    bool full() const { return static_cast<int>(running.size()) >= std::max(1, options.jobs); }
    bool empty() const { return running.empty(); }

    // False with errno set when no child could be made.
    bool launch(std::size_t index, const Scenario& scenario) {
        int resultPipe[2];
        int tracePipe[2];
        if (::pipe2(resultPipe, O_CLOEXEC) != 0) {
            return false;
        }
        if (::pipe2(tracePipe, O_CLOEXEC) != 0) {
            ::close(resultPipe[0]);
            ::close(resultPipe[1]);
            return false;
        }
        // The parent closes its copies of the write ends whatever fork returned, so each read end
        // reaches end of file once the child's copies close; if they stayed open, the child would
        // never be seen to finish.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(resultPipe[0]);
            ::close(tracePipe[0]);
            runInChild(scenario, options, resultPipe[1], tracePipe[1]);
        }
        ::close(resultPipe[1]);
        ::close(tracePipe[1]);
        if (pid < 0) {
            ::close(resultPipe[0]);
            ::close(tracePipe[0]);
            return false;
        }
        Child child;
        child.index = index;
        child.pid = pid;
        child.result = resultPipe[0];
        child.trace = tracePipe[0];
        child.started = Clock::now();
        // Counted from the fork, not from the first output.
        child.deadline = child.started + std::chrono::seconds(options.timeoutSeconds);
        running.push_back(std::move(child));
        return true;
    }

    // Waits for what the children say, up to the nearest deadline; hands
    // each case that ended to `ended`. False on a stop request.
    bool step(const std::function<void(std::size_t, ScenarioResult)>& ended) {
        std::vector<pollfd> watched;
        Clock::time_point nearest = Clock::time_point::max();
        for (const Child& child : running) {
            watched.push_back({child.result, POLLIN, 0});
            watched.push_back({child.trace, POLLIN, 0});
            nearest = std::min(nearest, child.deadline);
        }
        watched.push_back({stopDescriptor(), POLLIN, 0});
        // One millisecond is added because duration_cast rounds down: 2.5 ms left becomes a 3 ms
        // wait. The wait is capped at 100 ms so that a stop request is seen soon.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now());
        ::poll(watched.data(), watched.size(),
               static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, 100)));
        if (stopRequested()) {
            killAll();
            return false;
        }
        // With a trace requested, the whole trace is kept for `options.trace`; otherwise only the
        // last 256 KiB are kept.
        const int keep = options.trace ? 0 : kKeptTrace;
        for (std::size_t i = 0; i < running.size(); ++i) {
            Child& child = running[i];
            // Child i owns entries 2i and 2i+1 of `watched`. This holds because `running` is not
            // changed between building `watched` and this loop.
            if (child.result >= 0 && (watched[2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                drain(child.result, child.resultBytes, 0);
            }
            if (child.trace >= 0 && (watched[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                drain(child.trace, child.traceBytes, keep);
            }
        }
        for (auto it = running.begin(); it != running.end();) {
            const bool timedOut = Clock::now() > it->deadline;
            // A child is finished once both of its pipes are closed, or when its deadline has
            // passed.
            if (!timedOut && (it->result >= 0 || it->trace >= 0)) {
                ++it;
                continue;
            }
            if (timedOut) {
                ::kill(it->pid, SIGKILL);
            }
            int status = 0;
            // The wait blocks until the child's exit status is ready and is retried when a signal
            // interrupts it.
            while (::waitpid(it->pid, &status, 0) < 0 && errno == EINTR) {
            }
            close(*it);
            const std::size_t index = it->index;
            ScenarioResult result = outcomeOf(*it, status, timedOut, options);
            if (options.trace) {
                result.trace = std::move(it->traceBytes);
            }
            // The child is erased before `ended` runs, so the callback never sees a half-removed
            // entry.
            it = running.erase(it);
            ended(index, std::move(result));
        }
        return true;
    }

    void killAll() {
        for (Child& child : running) {
            ::kill(child.pid, SIGKILL);
            // Every child is killed and reaped, so none is left behind as a zombie; the destructor
            // does the same when a run returns early.
            while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            close(child);
        }
        running.clear();
    }

private:
    static void close(Child& child) {
        for (int* descriptor : {&child.result, &child.trace}) {
            if (*descriptor >= 0) {
                ::close(*descriptor);
                *descriptor = -1;
            }
        }
    }

    // Held by reference, so the options must outlive the pool.
    const RunnerOptions& options;
    std::vector<Child> running;
};

}  // namespace

// When a case cannot be read, only `unreadable` tells the caller; the in-process path still
// returns true in that case.
bool runCases(const std::vector<ValidationCase>& cases, const RunnerOptions& options,
              const std::function<bool(std::size_t, const ScenarioResult&)>& done,
              std::optional<Unreadable>& unreadable) {
    // The scenario a case runs: read from its file when its turn comes.
    const auto scenarioOf = [&](std::size_t index) -> std::optional<Scenario> {
        const ValidationCase& one = cases[index];
        if (one.scenario) {
            return one.scenario;
        }
        QString problem;
        std::optional<Scenario> read = Scenario::fromFile(one.path, problem);
        if (!read) {
            unreadable = Unreadable{one.path, problem};
        }
        return read;
    };
    // In process, cases run one after another. An unreadable case stops the run with true and
    // `unreadable` set, while an interruption, a stop signal or a false from `done` returns false.
    if (options.inProcess) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::optional<Scenario> scenario = scenarioOf(i);
            if (!scenario) {
                return true;
            }
            const ScenarioResult result =
                runScenario(*scenario, options.library, options.attach, options.rules);
            if (result.interrupted || stopRequested() || !done(i, result)) {
                return false;
            }
        }
        return true;
    }

    ChildPool pool(options);
    // Results keyed by case index: a case that ends early waits here until every case before it
    // has been reported.
    std::map<std::size_t, ScenarioResult> finished;
    std::size_t launched = 0;
    std::size_t reported = 0;
    // A case that cannot be read ends the launching there; those before it
    // still finish and are reported.
    std::size_t end = cases.size();
    // `done` returning false or an interrupted result sets this. The remaining children are then
    // killed by the pool's destructor.
    bool stopped = false;
    while (reported < end && !stopped) {
        while (!pool.full() && launched < end) {
            const std::optional<Scenario> scenario = scenarioOf(launched);
            if (!scenario) {
                end = launched;
                break;
            }
            // A failed fork or pipe is that case's own result, and launching goes on with the next
            // case.
            if (!pool.launch(launched, *scenario)) {
                ScenarioResult failed;
                failed.problems.push_back(std::string("cannot start a process for the case: ") +
                                          std::strerror(errno));
                finished.emplace(launched, std::move(failed));
            }
            ++launched;
        }
        // Only called while children run: with none left, everything that can finish already sits
        // in `finished`.
        if (!pool.empty() && !pool.step([&](std::size_t index, ScenarioResult result) {
                finished.emplace(index, std::move(result));
            })) {
            return false;
        }
        for (auto it = finished.find(reported); it != finished.end();
             it = finished.find(reported)) {
            // Interrupted cases hand no trace on. The others pass theirs in index order, just
            // before `done`.
            if (options.trace && !it->second.interrupted) {
                options.trace(cases[reported].name, it->second.trace);
            }
            if (it->second.interrupted || !done(reported, it->second)) {
                stopped = true;
                break;
            }
            finished.erase(it);
            ++reported;
        }
    }
    return !stopped;
}

ScenarioResult runOneCase(const Scenario& scenario, const RunnerOptions& options) {
    // A single case that carries its own scenario is never read from a file, so `unreadable` stays
    // empty. If the run stops before the case reports, the default result is returned.
    std::vector<ValidationCase> one(1);
    one.front().scenario = scenario;
    ScenarioResult result;
    std::optional<Unreadable> unreadable;
    runCases(
        one, options,
        [&](std::size_t, const ScenarioResult& got) {
            result = got;
            return true;
        },
        unreadable);
    return result;
}

}  // namespace devhost
