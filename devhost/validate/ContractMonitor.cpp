/*
 * Checks, during a host session, that a plug-in keeps the host's contract, collecting each breach
 * as "place: what". The constructor subscribes `observe` to the context's events, so reference
 * counts, plug-in deletions and calls after the last release are judged as they happen.
 * `enterStep` sets the place that prefixes later breaches, `checkAfterStep` inspects the plug-in
 * lock and any recorded plug-in fault after each step, and `checkEnd` does the same for the final
 * place "end" and adds the end-of-life checks.
 */
#include "devhost/validate/ContractMonitor.h"

#include <thread>

#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"

namespace devhost {

namespace {

// Whether another thread could take the context's lock now: a lock left
// taken by the plug-in on this thread would let this thread in again.
bool lockIsFree(boost::recursive_mutex& lock) {
    bool free = false;
    // The probe must be another thread: the lock is recursive, so try_lock on this thread would
    // succeed even if the plug-in left the lock taken here.
    std::thread probe([&] {
        if (lock.try_lock()) {
            free = true;
            lock.unlock();
        }
    });
    probe.join();
    return free;
}

}  // namespace

ContractMonitor::ContractMonitor(HostSession& session) : session(session) {
    // The listener captures `this`, so the monitor must stay at this address while the context's
    // events can still reach it.
    session.context().events().listen([this](const HostEvent& event) { observe(event); });
}

void ContractMonitor::enterStep(const std::string& at) {
    place = at;
    HostEvents& events = session.context().events();
    if (events.active()) {
        events.report({HostEvent::Step, nullptr, place});
    }
}

void ContractMonitor::breach(const std::string& what) {
    found.push_back(place + ": " + what);
}

void ContractMonitor::observe(const HostEvent& event) {
    if (event.afterLastRelease) {
        // The host's own release landing on a player the plug-in already let
        // go is told where the plug-in gave back too much, not here.
        if (!session.releasingOwnReferences()) {
            // Any event after the last release is judged here alone and then stops; the count and
            // deletion checks below do not see it.
            breach("a call into a serving plug-in after its last release: " + event.call);
        }
        return;
    }
    const void* player = session.player();
    // The host keeps one reference on its player, so a known count (zero or more) below 1 means a
    // reference was given back twice; negative counts are not judged.
    if (event.kind == HostEvent::PlayerCall && event.object == player && player != nullptr &&
        event.count >= 0 && event.count < 1) {
        // The host holds one reference on its player until it stops.
        breach("the player's count fell to " + std::to_string(event.count) +
               ", below the host's own reference: a reference was given back twice");
    }
    if (event.kind != HostEvent::ContextCall || event.object == nullptr ||
        event.object != session.pluginIdentity()) {
        return;
    }
    if (event.call == "pluginAboutToBeDeleted") {
        ++aboutToBeDeleted;
        if (session.holdsCreatorReference()) {
            breach(
                "the plug-in object was destroyed while the host still held the creator's "
                "reference");
        }
    } else if (event.call == "pluginDeleted") {
        ++deleted;
        // Each "pluginDeleted" must follow its own "pluginAboutToBeDeleted"; a running count lets
        // either call arrive more than once.
        if (deleted > aboutToBeDeleted) {
            breach("the plug-in object told the context it was deleted before it was about to be");
        }
    }
}

void ContractMonitor::checkAfterStep() {
    if (!lockIsFree(session.context().pluginLock)) {
        breach("the context's plug-in lock is still taken");
    }
    if (!firstPluginFault().empty()) {
        breach(firstPluginFault());
        // Forgotten once recorded, so the same fault is not reported again after the next step.
        forgetPluginFault();
    }
}

void ContractMonitor::checkEnd(int playerCountAtEnd, bool countSaid) {
    // Setting the place first makes the end's breaches read "end: ...".
    enterStep("end");
    checkAfterStep();
    if (aboutToBeDeleted == 0) {
        breach(
            "the plug-in object was never destroyed: a reference on it was not given back after "
            "its window closed and the creator let go");
    } else if (aboutToBeDeleted > 1 || deleted > 1) {
        breach("the plug-in object was destroyed " + std::to_string(aboutToBeDeleted) + " times");
    }
    // `countSaid` turns this check off; a count of 2 reports one reference on the player that was
    // not given back.
    if (playerCountAtEnd > 1 && !countSaid) {
        breach("the plug-in object is gone but the player's count is " +
               std::to_string(playerCountAtEnd) + ", not the host's 1: " +
               std::to_string(playerCountAtEnd - 1) + " reference(s) on it were not given back");
    }
}

}  // namespace devhost
