#pragma once

namespace devhost {

struct CommandLine;

// --print, --json and --screenshot: makes the plug-in for the source the
// command line names, plays the source's messages and writes what the
// command line asks for from the plug-in's window: its rows on stdout as
// text or JSON (with what the player answers), its picture to a file. The
// exit status: 0; 1 after one line when the plug-in misbehaved (nothing is
// written when it threw while painting); 2 after one line for bad input or
// an output that cannot be written.
int runOutputMode(const CommandLine& commandLine);

}  // namespace devhost
