// The machine's own clock, for the hosts that run on a machine with one: the
// desktop's, and the tests' host, whose clock starts where the machine's
// stands. (The browser's clock is the page's.)
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since the machine started, in 32 bits (wrapping after 49.7
// days), as Windows counts them for timeGetTime.
uint32_t MachineMilliseconds();

}  // namespace host
