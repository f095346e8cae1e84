// The small sums every Win32 module of platform/ shares: the part of a
// surface a routine keeps to, the colour order, names as the API compares
// them and the fields of a file. Not for the game, nor for the hosts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "platform.h"

namespace platform {

using host::RowsOf;
using host::SwapRedBlue;

// The part of a surface a drawing routine keeps to: [x0, x1) x [y0, y1),
// inside the surface (the whole of it, or a part that is drawn again).
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
inline Clip WholeOf(const host::Pixels& p) { return Clip{0, 0, std::max(p.width, 0), RowsOf(p)}; }

// A name in lower case, as the API compares class and face names: only A to Z change.
inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Little-endian fields of a file.
inline uint32_t Read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Write32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace platform
