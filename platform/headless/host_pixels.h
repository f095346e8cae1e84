// The pixels a host shows: what every host is given to present, and what the
// headless host hands its tests.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Pixels 0x00RRGGBB, rows top to bottom, no padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
};

}  // namespace host
