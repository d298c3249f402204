/*
 * Keeps process-wide state for plug-in faults: the first fault noted since the last forget, and
 * one listener that each noted fault is passed to.
 */
#include "devhost/loader/PluginGuard.h"

#include <utility>

namespace devhost {

namespace {

std::string first;
PluginFaultListener listener;

}  // namespace

PluginFaultListener listenForPluginFaults(PluginFaultListener next) {
    return std::exchange(listener, std::move(next));
}

const std::string& firstPluginFault() {
    return first;
}

void forgetPluginFault() {
    first.clear();
}

void notePluginFault(const std::string& fault) {
    if (first.empty()) {
        first = fault;
    }
    if (listener) {
        listener(fault);
    }
}

}  // namespace devhost
