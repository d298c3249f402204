#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "devhost/support/FileName.h"
#include "tests/support/JsonSchema.h"

extern char** environ;

namespace testsupport {

// How to run the built devhost program.
struct DevhostLaunch {
    QStringList arguments;
    // "NAME=value" sets a variable for the run, "NAME" alone removes it.
    QStringList environment;
    QString workingDirectory;
    // A signal to send: pending when the program starts (blocked before it
    // runs, so it arrives the moment the program unblocks it), or after
    // `signalAfterMs`.
    int stopSignal = 0;
    bool signalPendingAtStart = false;
    int signalAfterMs = 0;
    // A run still going after this long is killed and reported as hung.
    int timeoutMs = 30000;
    // When set, stdout goes to this file instead of being read by the test.
    std::string outputFile;
    // When not 0, the largest file the program may write, in bytes: a write
    // past it fails (with EFBIG) as on a full disk.
    long fileSizeLimit = 0;
    // When set, takes the program's process id once it runs: a test running
    // it on another thread can act while it runs, and stop it when done.
    std::atomic<pid_t>* running = nullptr;
    // Standard descriptors (0, 1, 2) the program starts with closed.
    std::vector<int> closedDescriptors;
    // When not negative, stdout is read up to this many bytes and then
    // closed, as by `| head -c N`: a reader that goes away.
    int stdoutReadLimit = -1;
    // When set, stdout is never read: a reader that stops reading, so the
    // pipe fills.
    bool stdoutUnread = false;
    // When `pauseForMs` is not 0, the program is stopped (SIGSTOP) once it
    // has read `pauseAfterReadBytes` bytes (so in the middle of reading a
    // large source), and let go on that much later, as a machine too busy
    // to run it would.
    long long pauseAfterReadBytes = 0;
    int pauseForMs = 0;
};

// One run of the built devhost program, as a user runs it.
struct DevhostRun {
    int exitCode;  // -1 when it did not end normally
    QString output;
    QString errors;
    int killedBy = 0;      // the signal that ended it, if one did
    bool hung = false;     // killed for running past the timeout
    long peakRssKb = 0;    // its largest resident size
    double seconds = 0.0;  // how long it ran

    // The lines it wrote on stderr.
    int errorLines() const { return static_cast<int>(errors.count('\n')); }
};

namespace detail {

inline void drain(int& descriptor, QByteArray& into) {
    char buffer[65536];
    const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
    if (count > 0) {
        // Bounded, so a runaway child cannot exhaust the test.
        if (into.size() < 4 * 1024 * 1024) {
            into.append(buffer, static_cast<int>(count));
        }
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(descriptor);
        descriptor = -1;
    }
}

// The bytes the process `child` has read so far (its rchar), 0 when it
// cannot be told.
inline long long bytesRead(pid_t child) {
    const std::string path = "/proc/" + std::to_string(child) + "/io";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return 0;
    }
    char text[512] = {};
    const ssize_t count = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    return count > 6 && std::strncmp(text, "rchar: ", 7) == 0 ? std::atoll(text + 7) : 0;
}

// Every JSON a run writes is checked against the schema the package
// installs for it: --json on stdout, --report-json in its file.
inline void checkJsonOutputs(const DevhostLaunch& launch, const DevhostRun& run) {
    const auto expectValid = [](const char* schema, const QByteArray& json, const QString& what) {
        const QStringList problems =
            JsonSchema::fromFile(QString(FILEINFO_SCHEMA_DIR) + "/" + schema).problems(json);
        if (!problems.isEmpty()) {
            ADD_FAILURE() << what.toStdString() << " breaks " << schema << ": "
                          << problems.join("; ").toStdString();
        }
    };
    const int report = launch.arguments.indexOf("--report-json");
    // A run stopped before it wrote anything has nothing to check.
    if (launch.arguments.contains("--json") && run.exitCode == 0 && launch.outputFile.empty() &&
        !run.output.isEmpty()) {
        expectValid("devhost-output.schema.json", run.output.toUtf8(), "--json's output");
    }
    if (report >= 0 && report + 1 < launch.arguments.size()) {
        QFile file(launch.arguments[report + 1]);
        if (file.open(QIODevice::ReadOnly)) {
            expectValid("devhost-report.schema.json", file.readAll(), "the JSON report");
        }
    }
}

}  // namespace detail

// Runs the program with a fresh stdin that never ends (a pipe kept open), so
// a program that reads stdin hangs visibly rather than reading nothing.
inline DevhostRun runDevhost(const DevhostLaunch& launch) {
    std::vector<std::string> strings;
    strings.push_back(FILEINFO_DEVHOST_PATH);
    // Every byte as the host reads it back: a name that is not UTF-8 stands
    // in the text as devhost::decodeFileName made it.
    for (const QString& argument : launch.arguments) {
        strings.push_back(devhost::encodeFileName(argument).toStdString());
    }
    const std::size_t argumentCount = strings.size();
    std::vector<std::string> removed;
    for (const QString& entry : launch.environment) {
        removed.push_back(entry.section('=', 0, 0).toStdString() + "=");
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry(*variable);
        bool replaced = false;
        for (const std::string& prefix : removed) {
            replaced = replaced || entry.compare(0, prefix.size(), prefix) == 0;
        }
        if (!replaced) {
            strings.push_back(entry);
        }
    }
    for (const QString& entry : launch.environment) {
        if (entry.contains('=')) {
            strings.push_back(entry.toLocal8Bit().toStdString());
        }
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        (i < argumentCount ? argv : envp).push_back(strings[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string directory = launch.workingDirectory.toLocal8Bit().toStdString();

    int input[2], output[2], errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
        ::pipe2(errors, O_CLOEXEC) != 0) {
        return {-1, "", "cannot make pipes\n"};
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (launch.signalPendingAtStart) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, launch.stopSignal);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
            ::kill(::getpid(), launch.stopSignal);
        }
        if (launch.fileSizeLimit > 0) {
            // SIGXFSZ keeps its default action, which ends the process: the
            // host itself must take the failed write instead.
            const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit),
                               static_cast<rlim_t>(launch.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::dup2(input[0], 0);
        const int stdoutFile =
            launch.outputFile.empty() ? -1 : ::open(launch.outputFile.c_str(), O_WRONLY);
        ::dup2(stdoutFile >= 0 ? stdoutFile : output[1], 1);
        ::dup2(errors[1], 2);
        for (const int closed : launch.closedDescriptors) {
            ::close(closed);
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    ::close(errors[1]);
    if (launch.running != nullptr) {
        *launch.running = child;
    }

    DevhostRun run{-1, "", ""};
    QByteArray out, err;
    int streams[2] = {output[0], errors[0]};
    bool signalled = launch.stopSignal == 0 || launch.signalPendingAtStart;
    bool paused = false;
    bool resumed = launch.pauseForMs == 0;
    long long pausedAt = 0;
    if (launch.stdoutUnread) {
        // Kept open, never read.
        streams[0] = -1;
    }
    int status = 0;
    rusage usage{};
    bool ended = false;
    while (!ended || streams[0] >= 0 || streams[1] >= 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count();
        if (!signalled && elapsed >= launch.signalAfterMs) {
            ::kill(child, launch.stopSignal);
            signalled = true;
        }
        if (!resumed && !paused && detail::bytesRead(child) >= launch.pauseAfterReadBytes) {
            ::kill(child, SIGSTOP);
            paused = true;
            pausedAt = elapsed;
        }
        if (!resumed && paused && elapsed >= pausedAt + launch.pauseForMs) {
            ::kill(child, SIGCONT);
            resumed = true;
        }
        if (!run.hung && elapsed >= launch.timeoutMs) {
            ::kill(child, SIGKILL);
            run.hung = true;
        }
        pollfd watched[2] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}};
        // Looked at often while a pause waits for its moment.
        ::poll(watched, 2, resumed || paused ? 20 : 1);
        for (int i = 0; i < 2; ++i) {
            if (streams[i] >= 0 && (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                detail::drain(streams[i], i == 0 ? out : err);
            }
        }
        if (launch.stdoutReadLimit >= 0 && streams[0] >= 0 &&
            out.size() >= launch.stdoutReadLimit) {
            ::close(streams[0]);
            streams[0] = -1;
        }
        if (!ended && ::wait4(child, &status, WNOHANG, &usage) == child) {
            ended = true;
        }
        if (ended && run.hung) {
            break;  // whatever still holds the pipes is not waited for
        }
    }
    for (int stream : streams) {
        if (stream >= 0) {
            ::close(stream);
        }
    }
    if (launch.stdoutUnread) {
        ::close(output[0]);
    }
    ::close(input[1]);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakRssKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.killedBy = WTERMSIG(status);
    }
    run.output = QString::fromUtf8(out);
    run.errors = QString::fromUtf8(err);
    detail::checkJsonOutputs(launch, run);
    return run;
}

inline DevhostRun runDevhost(const QStringList& arguments) {
    DevhostLaunch launch;
    launch.arguments = arguments;
    return runDevhost(launch);
}

}  // namespace testsupport
