#pragma once

namespace devhost {

struct CommandLine;

// Runs every scenario the command line names (files, or folders of *.json
// files) against the plug-in library, each in a fresh session, and writes a
// line per scenario and a closing "N passed, M failed" on stdout, and the
// JUnit report when asked. The exit status: 0 when all passed, 1 when any
// failed, 2 after one line on stderr for a scenario that cannot be read or
// a report that cannot be written.
int runValidateMode(const CommandLine& commandLine);

}  // namespace devhost
