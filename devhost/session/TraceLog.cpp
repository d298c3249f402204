/*
 * Writes the host's trace, one "caller -> callee: call" line per event, to the descriptor openFile
 * opened. attach hooks the log to a session's events and, once per log, to the hub's subscription
 * observer, which the destructor hands back. Objects are named through the names map: _getPlugin
 * and createPlugin events fill it, and noteReload renames its entries around a reload. The
 * starting, replacing and pluginGone flags decide which side is shown as the caller. A failed
 * write records the error, closes the log and, for a file, removes it.
 */
#include "devhost/session/TraceLog.h"

#include <unistd.h>

#include <cerrno>

#include <QObject>

#include "devhost/session/HostSession.h"
#include "devhost/support/FileName.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"
#include "host/PubSubHub.h"

namespace devhost {

namespace {

// True only when `text` begins with `prefix`: rfind from position 0 can match nowhere else.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

TraceLog::TraceLog() = default;

TraceLog::~TraceLog() {
    close();
    if (observing) {
        Vantrel::PubSubHub::observeSubscriptions(std::move(previousObserver));
    }
}

// The path is checked first and opened only when that finds nothing; the old descriptor is closed
// only after the new one opened, so a failed open leaves the current trace going.
bool TraceLog::openFile(const QString& file, QString& error) {
    error = outputFileProblem(file);
    const int opened = error.isEmpty() ? openOutputFile(file, error) : -1;
    if (opened < 0) {
        return false;
    }
    close();
    descriptor = opened;
    path = file;
    return true;
}

void TraceLog::close() {
    // Descriptors 0 to 2 are the standard streams: the log stops using them but leaves them open.
    if (descriptor > 2) {
        ::close(descriptor);
    }
    descriptor = -1;
}

// Each attach starts the naming afresh: pluginsMade at 1 makes the second live plug-in
// "plug-in#2", and starting is true because the host's own createPlugin calls come first.
void TraceLog::attach(HostSession& session) {
    names.clear();
    livePlugins.clear();
    pluginsMade = 1;
    starting = true;
    pluginGone = false;
    session.context().events().listen([this](const HostEvent& event) { trace(event); });
    if (!observing) {
        // The hub is the host's, not the session's: a subscription is a call
        // of the plug-in's into it that no session part sees.
        previousObserver = Vantrel::PubSubHub::observeSubscriptions(
            [this](const QObject* receiver, const Vantrel::PubSubHub::Subscription& subscription,
                   bool taken) {
                QByteArray member = subscription.member;
                // The member as the toolkit's SLOT() writes it: a code digit first.
                if (!member.isEmpty() && member[0] >= '0' && member[0] <= '9') {
                    member.remove(0, 1);
                }
                const std::string receiverName =
                    receiver != nullptr ? std::string(receiver->metaObject()->className()) + "::"
                                        : std::string("null receiver, ");
                write("plug-in -> hub: listenForMessage(" + subscription.topic.toStdString() +
                      ", " + receiverName + member.toStdString() +
                      ") = " + (taken ? "taken" : "refused"));
            });
        observing = true;
    }
}

std::string TraceLog::nameOf(const void* object) const {
    const auto found = names.find(object);
    return found != names.end() ? found->second : "an object";
}

void TraceLog::trace(const HostEvent& event) {
    std::string line;
    switch (event.kind) {
        case HostEvent::ContextCall:
            if (startsWith(event.call, "createPlugin")) {
                // The library's objects were named by its entry point's answer,
                // reported first; every other record is the player's.
                if (event.object != nullptr && names.count(event.object) == 0) {
                    names[event.object] = "player";
                }
                line = std::string(starting ? "host" : "plug-in") + " -> context: " + event.call;
            } else {
                line = nameOf(event.object) + " -> context: " + event.call;
                // Once deleted, an object no longer counts as live, so the next plug-in made takes
                // the plain name; pluginGone is set only for the current plug-in outside a reload,
                // after which player calls are shown as the host's.
                if (startsWith(event.call, "pluginDeleted")) {
                    livePlugins.erase(event.object);
                }
                if (startsWith(event.call, "pluginDeleted") && nameOf(event.object) == "plug-in" &&
                    !replacing) {
                    pluginGone = true;
                }
            }
            break;
        case HostEvent::PluginCall:
            if (startsWith(event.call, "_getPlugin")) {
                if (event.object != nullptr) {
                    // Told apart while two live at once: "plug-in#2".
                    names[event.object] = livePlugins.empty()
                                              ? std::string("plug-in")
                                              : "plug-in#" + std::to_string(++pluginsMade);
                    livePlugins.insert(event.object);
                }
                line = "host -> library: " + event.call;
            } else {
                line = "host -> " + nameOf(event.object) + ": " + event.call;
                // getWidget ends the making of a plug-in, so later createPlugin calls are shown as
                // the plug-in's, not the host's.
                if (startsWith(event.call, "getWidget")) {
                    starting = false;
                }
            }
            break;
        case HostEvent::PlayerCall:
            if (names.count(event.object) == 0) {
                names[event.object] = "player";
            }
            // Once the plug-in object is gone only the host calls its player.
            line = std::string(pluginGone ? "host" : "plug-in") + " -> player: " + event.call;
            break;
        case HostEvent::Publication:
            line = "host -> hub: " + event.call;
            break;
        case HostEvent::Delivery:
            line = "hub -> plug-in: " + event.call;
            break;
        case HostEvent::Reload:
            noteReload(event.call);
            line = "host -> library: " + event.call;
            break;
        case HostEvent::Fault:
            line = nameOf(event.object) + " -> host: " + event.call;
            break;
        case HostEvent::Step:
            // A marker, so that a trace lines up with the validator's lines.
            line = "-- " + event.call;
            break;
        case HostEvent::Played:
            line = "player window: " + event.call;
            break;
    }
    if (event.afterLastRelease) {
        line += " AFTER ITS LAST RELEASE";
    }
    // A count of -1 shows nothing; otherwise the object's count is shown, with the plug-in's own
    // when known, as in "(player count 2, plug-in count 1)".
    if (event.count >= 0) {
        line += " (" + nameOf(event.object) + " count " + std::to_string(event.count);
        if (event.callerCount >= 0) {
            line += ", plug-in count " + std::to_string(event.callerCount);
        }
        line += ")";
    }
    write(line);
}

void TraceLog::noteReload(const std::string& call) {
    const auto rename = [this](const std::string& from, const std::string& to) {
        for (auto& named : names) {
            if (named.second == from) {
                named.second = to;
            }
        }
    };
    // The standing plug-in is renamed, so the new build's object, made with no live plug-ins
    // listed, takes the plain name "plug-in".
    if (startsWith(call, "reload '")) {
        // The host makes the new build's plug-in, as at the start.
        rename("plug-in", "replaced plug-in");
        livePlugins.clear();
        starting = true;
        replacing = true;
        return;
    }
    // A refused reload gives the names back: the new object becomes "refused plug-in", and the old
    // one is "plug-in" and live again.
    if (replacing && startsWith(call, "reload refused")) {
        rename("plug-in", "refused plug-in");
        rename("replaced plug-in", "plug-in");
        for (const auto& [object, name] : names) {
            if (name == "plug-in") {
                livePlugins.insert(object);
            }
        }
    }
    // Any other reload line, "reloaded" included, ends the making.
    starting = false;
    replacing = false;
}

void TraceLog::appendCase(const QString& name, const QByteArray& lines) {
    write("== case " + name.toStdString());
    if (!lines.isEmpty()) {
        // The lines are written as given, with one newline added only when they lack it.
        writeBytes(lines.endsWith('\n') ? lines : lines + '\n');
    }
}

void TraceLog::write(const std::string& line) {
    writeBytes(printable(QString::fromStdString(line)).toUtf8() + '\n');
}

void TraceLog::writeBytes(const QByteArray& bytes) {
    if (descriptor < 0) {
        return;
    }
    // Cleared so that a write failing without setting errno is recorded as EIO.
    errno = 0;
    if (writeAll(descriptor, bytes)) {
        return;
    }
    // A stop request ends a wait on a full stderr: the run is ending in
    // order, and so does the trace.
    if (!(descriptor <= 2 && stopRequested())) {
        failure = systemError(errno != 0 ? errno : EIO);
    }
    // A file is removed so that a failed trace leaves no cut-off file behind; a standard stream is
    // only let go.
    const bool toFile = descriptor > 2;
    close();
    if (toFile) {
        ::unlink(encodeFileName(path).constData());
    }
}

}  // namespace devhost
