#pragma once

#include <string>

namespace devhost {

// SIGINT, SIGTERM and SIGHUP (the terminal went away) ask the host to stop,
// at any moment of the run: the handler only notes the request (and writes
// to a socket the event loop and the host's writes watch); each step of the
// run checks it and ends the run in order, the plug-in released and nothing
// left behind. Called first thing in main, so that no moment of the run is
// left to the default action; the signals are unblocked too, so one already
// pending when the program started is taken as well. A second signal ends
// the process at once, for a plug-in stuck in its own code. SIGPIPE (a
// reader that went away) and SIGXFSZ (a file-size limit) are ignored: the
// write that met them fails instead, and the run ends in order with its
// one line. A crash that would leave no trace (no core dump,
// no sanitizer's report) is caught too, only to remove the folders below
// before it ends the process as it would have.
void catchStopSignals();

// True once a stop signal came.
bool stopRequested();

// Readable once a stop signal came, for a wait to end on: -1 when there is
// none to watch.
int stopDescriptor();

// Makes a stop request, already made or still to come, end every running
// event loop, a plug-in's nested one (a modal dialog) included. Needs the
// application object; made once.
void quitEventLoopOnStop();

// In a child process the host made to run one validation case, which ends
// it with _exit: stop signals end it at once, a crash is its own death (the
// parent tells it), and the host's folders are the parent's to remove.
void becomeCaseChild();

// Ends the host's event loops with `status`, recording that the host asked:
// a loop that ended without this was ended by the plug-in.
void endEventLoop(int status);
bool eventLoopEndedByHost();

// A folder of the host's own in the temporary folder (the library's copies,
// the toolkit's runtime folder), or a file (an output being written beside
// its place): a second signal, or a crash in the plug-in's code, ends the
// process without the destructors that remove it, so the signal handler
// empties and removes it first, files only, until it is forgotten again. A
// few such paths are known at once; more are not removed.
void removeOnForcedStop(const std::string& folder);
void forgetOnForcedStop(const std::string& folder);

}  // namespace devhost
