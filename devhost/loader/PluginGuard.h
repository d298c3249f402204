#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace devhost {

// The first fault a guarded call caught in this run, wherever it was caught
// (an event handler, a slot the hub invoked): the run ends with status 1 and
// this line.
const std::string& firstPluginFault();
void notePluginFault(const std::string& fault);
// Starts a new run's record: the validation runs several in one process.
void forgetPluginFault();

// Told of every fault noted, where it is noted: the trace records a thrown
// exception where it was thrown. Answers the listener it replaces.
using PluginFaultListener = std::function<void(const std::string& fault)>;
PluginFaultListener listenForPluginFaults(PluginFaultListener listener);

// Runs `call`, a call into the plug-in's code. A C++ exception it lets out
// would end the host through std::terminate; instead it becomes false with
// `fault` set to one line naming `what` was called and what was thrown.
template <typename Call>
bool guardPluginCall(const char* what, std::string& fault, Call&& call) {
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const std::exception& thrown) {
        fault = std::string("the plug-in threw an exception from ") + what + ": " + thrown.what();
    } catch (...) {
        fault = std::string("the plug-in threw an exception from ") + what;
    }
    return false;
}

}  // namespace devhost
