#pragma once

#include <map>
#include <set>
#include <string>

#include <QString>

#include "devhost/support/HostEvents.h"
#include "host/PubSubHub.h"

namespace devhost {

class HostSession;

// The trace: every call between the plug-in and the host, one line each as
// it is reported, saying who called whom, with the arguments, the answer and
// the count of the object concerned after it:
//   plug-in -> player: getVideoRendererName = "Devhost Video Output" (player count 3, plug-in count
//   2)
// The hub's subscriptions are traced too, from the hub itself.
class TraceLog {
public:
    // Traces to stderr.
    TraceLog();
    // Stops observing the hub and closes the trace.
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Traces to `path` instead, a regular file created or emptied, written
    // as the run goes. False with `error` set when it cannot be opened.
    bool openFile(const QString& path, QString& error);
    // Ends the trace; nothing is traced afterwards.
    void close();

    // Adds another process's trace of a case, whole and in order, under a
    // line naming the case ("== case NAME"): the validator's cases run in
    // child processes that trace for it.
    void appendCase(const QString& name, const QByteArray& lines);

    // Traces the calls of `session` from now on; attach it before the session
    // starts to see the plug-in made. The log must outlive the session's
    // reports (its stop, its end).
    void attach(HostSession& session);

    // Empty while every line was written, otherwise why the first one that
    // failed could not be (nothing is written after it, and the file is
    // removed: a trace cut short where a line could not be written would
    // pass for a whole one).
    const QString& writeError() const { return failure; }

private:
    void trace(const HostEvent& event);
    void write(const std::string& line);
    // Ends the trace, with writeError() set, when the bytes cannot be
    // written.
    void writeBytes(const QByteArray& bytes);
    // Follows a reload: the old object and the new build's are both at work
    // for a moment, and are told apart by name.
    void noteReload(const std::string& call);
    // "player", "plug-in", or "an object" for one the log has not met.
    std::string nameOf(const void* object) const;

    // stderr until a file is opened; -1 once the trace ended.
    int descriptor = 2;
    QString path;
    QString failure;
    // The objects met, by identity: a call names who it concerns.
    std::map<const void*, std::string> names;
    // The library's objects alive now, and how many were made beside one.
    std::set<const void*> livePlugins;
    int pluginsMade = 1;
    // Until the host has the plug-in's window, it is the host that asks the
    // context for every creation (the entry point runs inside its own).
    bool starting = true;
    // After the plug-in object is gone, only the host calls its player.
    bool pluginGone = false;
    // While a new build replaces the plug-in, the old object going is not
    // the end of the plug-in.
    bool replacing = false;
    bool observing = false;
    Vantrel::PubSubHub::SubscriptionObserver previousObserver;
};

}  // namespace devhost
