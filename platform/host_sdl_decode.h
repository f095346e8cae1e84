// What the SDL decoders offer besides host.h: a watch over SDL's allocator,
// for the headless host's tests.
#pragma once

#include <cstddef>

namespace host_sdl {

// Until called again with null, keeps in *largest the largest single request
// SDL makes of its allocator (0 at the start).
void WatchAllocations(size_t* largest);

}  // namespace host_sdl
