#include "devhost/loader/PluginGuard.h"

namespace devhost {

namespace {

std::string first;

}  // namespace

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
}

}  // namespace devhost
