#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// A table case's own words (its `name`) as its test's name: letters and
// digits, the rest as underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
    }
    return name;
}

}  // namespace testsupport
