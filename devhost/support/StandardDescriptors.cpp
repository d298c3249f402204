#include "devhost/support/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace devhost {

void reserveStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is the closed one: 0, 1 and 2 are looked at
        // in order, so none below it is free.
        const int taken = ::open("/dev/null", O_RDONLY);
        if (taken >= 0 && taken != descriptor) {
            ::dup2(taken, descriptor);
            ::close(taken);
        }
    }
}

}  // namespace devhost
