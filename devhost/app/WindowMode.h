#pragma once

namespace devhost {

struct CommandLine;

// The window: makes the plug-in for the first source the command line
// names and shows its window beside the host's player window, whose playlist
// holds every source (none: the built-in sample), until either window is
// closed or a stop is requested. Media plays in the player window, which
// says so when it starts; a scenario's messages are played before the
// windows come up. With --watch the plug-in is reloaded whenever its library
// is rebuilt. The exit status: 0; 1 after one line when the plug-in
// misbehaved; 2 after one line for bad input.
int runWindowMode(const CommandLine& commandLine);

}  // namespace devhost
