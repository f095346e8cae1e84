// The machine's clock (clock.h), read off the monotonic clock.
#include "host/clock.h"

#include <time.h>

namespace host {

uint32_t MachineMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

}  // namespace host
