// The development host: plays the player's part for a plug-in library. It
// starts a player plug-in that answers from a media file or a scenario, loads
// the library as the player does, publishes the source's playback messages
// and shows the plug-in's window: on screen, as a picture, or as its rows in
// text or JSON; or it checks the plug-in against scenarios.
//
// This file only chooses: each mode sets up what it needs itself.

#include <cstdlib>

#include "devhost/app/CommandLine.h"
#include "devhost/app/HostApplication.h"
#include "devhost/app/OutputMode.h"
#include "devhost/app/ValidateMode.h"
#include "devhost/app/WindowMode.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/RuntimeFolder.h"
#include "devhost/support/StandardDescriptors.h"
#include "devhost/support/StopSignals.h"

namespace {

bool hasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("QT_QPA_PLATFORM") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace devhost;
    reserveStandardDescriptors();
    catchStopSignals();

    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.commandLine) {
        return parsed.status;
    }
    const CommandLine& commandLine = *parsed.commandLine;
    // Output that needs no display is rendered offscreen unless told
    // otherwise.
    if (!commandLine.needsDisplay()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    } else if (!hasDisplay()) {
        return reportError(kBadInput,
                           "there is no display to show the window on; use --print, --json or "
                           "--screenshot FILE.png, or run it under xvfb-run");
    }

    const RuntimeFolder runtimeFolder;
    HostApplication::installMessageFilter();
    HostApplication application(argc, argv);
    HostApplication::setApplicationName("devhost");
    // In every mode: a plug-in's modal dialog runs an event loop of its own.
    quitEventLoopOnStop();

    if (commandLine.validate) {
        return runValidateMode(commandLine);
    }
    if (commandLine.isOutputMode()) {
        return runOutputMode(commandLine);
    }
    return runWindowMode(commandLine);
}
