/*
 * Builds, copies and reads the framework string; every copy goes through a buffer of its own.
 */
#include "framework/String.h"

#include <cstring>
#include <new>
#include <utility>

namespace Quarn {

String::String(const char* text, StandardAllocator<char>* allocator)
    : data(nullptr), length(0), allocator(allocator) {
    if (text != nullptr) {
        copyFrom(text, std::strlen(text));
    }
}

String& String::operator=(const String& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this string unchanged; the old
        // buffer then goes with the copy, freed by its own allocator.
        String copy(other);
        std::swap(data, copy.data);
        std::swap(length, copy.length);
        std::swap(allocator, copy.allocator);
    }
    return *this;
}

std::string String::toStdString() const {
    return data != nullptr ? std::string(data) : std::string();
}

}  // namespace Quarn
