#pragma once

#include <string>

namespace devhost {

// SIGINT and SIGTERM ask the host to stop, at any moment of the run: the
// handler only notes the request (and writes to a pipe the event loop
// watches); each step of the run checks it and ends the run in order, the
// plug-in released and nothing left behind. Called first thing in main, so
// that no moment of the run is left to the default action; the two signals
// are unblocked too, so one already pending when the program started is
// taken as well. A second signal ends the process at once, for a plug-in
// stuck in its own code. A crash that would leave no trace (no core dump,
// no sanitizer's report) is caught too, only to remove the folders below
// before it ends the process as it would have.
void catchStopSignals();

// True once SIGINT or SIGTERM came.
bool stopRequested();

// Makes a stop request, already made or still to come, end the running event
// loop. Needs the application object.
void quitEventLoopOnStop();

// A folder of the host's own in the temporary folder (the library's copies,
// the toolkit's runtime folder): a second signal, or a crash in the
// plug-in's code, ends the process without the destructors that remove it,
// so the signal handler empties and removes it first, files only, until it
// is forgotten again. A few such folders are
// known at once; more are not removed.
void removeOnForcedStop(const std::string& folder);
void forgetOnForcedStop(const std::string& folder);

}  // namespace devhost
