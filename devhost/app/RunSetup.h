#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>
#include <QTranslator>

#include "devhost/player/Scenario.h"
#include "devhost/session/TraceLog.h"

namespace devhost {

struct CommandLine;
class HostSession;

// What every mode sets up before it makes a session, in this order: the
// files it will write checked before anything runs, the plug-in's
// translation installed (the plug-in translates its texts as it is made),
// and the trace opened (made before any session, so that it outlives the
// session's last report). Each step answers kDone, or the status to end
// with after one line on stderr.
class RunSetup {
public:
    explicit RunSetup(const CommandLine& commandLine);
    RunSetup(const RunSetup&) = delete;
    RunSetup& operator=(const RunSetup&) = delete;

    // The output targets and the translation. An output that is the same
    // file as one of `inputs` (or as the plug-in library, or as another
    // output) is refused before anything is written.
    int prepare(const QStringList& inputs);
    // The trace file, when one is named.
    int openTrace();
    // For a mode that plays the source the command line names: prepare()
    // with the sources as inputs,
    // the source read into `scenario`, then openTrace(). Nothing when the
    // run goes on; otherwise the status to end with (0 after a stop signal).
    std::optional<int> beginWithSource(std::optional<Scenario>& scenario);
    // Traces `session` from now on when the command line asks for a trace.
    void attach(HostSession& session);
    // A session for the command line's library, traced when asked, its
    // player answering as `scenario` says. It must go before this set-up.
    std::unique_ptr<HostSession> makeSession(const Scenario& scenario);
    // Adds the trace of a case a child process ran.
    void appendCaseTrace(const QString& name, const QByteArray& lines) {
        trace.appendCase(name, lines);
    }
    // Ends the trace (a trace file is put in place), then answers `status`,
    // or 2 after one line when the trace could not be written and nothing
    // worse was said.
    int withTrace(int status);

private:
    // The loaded plug-in's own translation into the language asked for,
    // installed before the plug-in is made; without one, one line says so
    // and its texts stay as they are.
    void installPluginTranslation();

    const CommandLine& commandLine;
    // The translation's bytes, which the translator reads in place.
    QByteArray translationData;
    QTranslator translator;
    TraceLog trace;
};

// Ends a run whose session started: the plug-in and the player are given
// back in every case, and the first fault is the one line said (status 1).
int endSession(HostSession& session, int status, std::string fault = std::string());

QString cannotWriteTrace(const QString& path, const QString& reason);
QString cannotWriteReport(const QString& path, const QString& reason);

}  // namespace devhost
