#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "framework/StandardAllocator.h"

namespace Quarn {

// The framework's counted byte string. Every string owns its buffer and
// frees it through the allocator that made it; copies never share.
class String {
public:
    // Builds from NUL-terminated text; a null text gives a string without a
    // buffer and allocates nothing.
    String(const char* text = nullptr,
           StandardAllocator<char>* allocator = StandardAllocator<char>::instance());

    // Copies `length` bytes and the terminating NUL into a buffer from
    // `allocator`, which is the default character allocator unless named,
    // whatever allocator the source uses. This is also the copy constructor.
    String(const String& other,
           StandardAllocator<char>* allocator = StandardAllocator<char>::instance());

    // Copies the same way as the copy constructor: afterwards this string's
    // buffer comes from the default character allocator.
    String& operator=(const String& other);

    ~String() { clear(); }

    // Gives the buffer back through this string's own allocator.
    void clear() {
        if (data != nullptr) {
            allocator->deallocate(data);
            data = nullptr;
        }
        length = 0;
    }

    // The text up to its first NUL byte; empty when there is no buffer.
    std::string toStdString() const;

    // Compares the texts up to their first NUL, letter case included; a null
    // `text` reads as empty. Both texts are read in place: nothing is copied.
    bool equals(const char* text) const {
        return std::strcmp(data != nullptr ? data : "", text != nullptr ? text : "") == 0;
    }

    // Both take the other string by value, as the host's callers expect.
    bool operator==(String other) const { return equals(other.data); }
    bool operator!=(String other) const { return !equals(other.data); }

    char* data;
    std::int32_t length;
    StandardAllocator<char>* allocator;

private:
    void copyFrom(const char* text, std::size_t byteCount) {
        // The length field is 32 bits wide; a longer text cannot be
        // represented.
        if (byteCount > static_cast<std::size_t>(INT32_MAX)) {
            throw std::bad_alloc();
        }
        char* buffer = allocator->allocate(byteCount + 1);
        std::memcpy(buffer, text, byteCount);
        // Terminate ourselves rather than trusting the source to hold a NUL
        // at `length`: the copy is always a well-formed string.
        buffer[byteCount] = '\0';
        data = buffer;
        length = static_cast<std::int32_t>(byteCount);
    }
};

// Copies, as the copy constructor: the source's length decides how much is
// copied, NUL bytes inside the text included. A negative length can only
// come from a broken filler; it copies as an empty text rather than as a
// huge block.
inline String::String(const String& other, StandardAllocator<char>* allocator)
    : data(nullptr), length(0), allocator(allocator) {
    if (other.data != nullptr) {
        copyFrom(other.data, other.length > 0 ? static_cast<std::size_t>(other.length) : 0);
    }
}

}  // namespace Quarn
