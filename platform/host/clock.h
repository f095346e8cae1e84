// What the desktop hosts read of the machine itself.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since the machine started, in 32 bits (wrapping after 49.7
// days), as Windows counts them for timeGetTime.
uint32_t MachineMilliseconds();

}  // namespace host
