#pragma once

#include <string>
#include <vector>

#include "devhost/support/HostEvents.h"

namespace devhost {

class HostSession;

// Watches one session for breaches of the plug-in's contract with its host,
// from the calls the host's parts report and from what it checks after each
// step. Each breach is one line naming the step it happened in.
class ContractMonitor {
public:
    // Listens to `session`'s reports from now on; the session outlives it.
    explicit ContractMonitor(HostSession& session);

    // The place later breaches are told under: "construction", "step 2
    // \"Playback.Stopped\"", "end".
    void enterStep(const std::string& place);

    // After a step: the context's lock must be free, and no exception may
    // have reached the host.
    void checkAfterStep();

    // Once the session has stopped: the plug-in object went exactly once,
    // and the player's count came back to the host's own reference before
    // that was given back. `playerCountAtEnd` is the count the player had
    // once the plug-in object was gone (-1: the player itself was gone);
    // `countSaid`: a step already named a reference the plug-in kept.
    void checkEnd(int playerCountAtEnd, bool countSaid = false);

    void breach(const std::string& what);
    const std::vector<std::string>& breaches() const { return found; }

private:
    void observe(const HostEvent& event);

    HostSession& session;
    std::string place = "construction";
    std::vector<std::string> found;
    int aboutToBeDeleted = 0;
    int deleted = 0;
};

}  // namespace devhost
