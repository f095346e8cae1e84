// What the files of platform/ share among themselves; not for the game.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host.h"
#include "platform.h"

namespace platform {

// Rows a surface really holds (a window's pixels are trusted only as far as they go).
inline int RowsOf(const host::Pixels& p) {
    if (p.width <= 0 || p.height <= 0) return 0;
    if (p.data.size() >= static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) return p.height;
    size_t rows = p.data.size() / static_cast<size_t>(p.width);
    return static_cast<int>(std::min<size_t>(rows, static_cast<size_t>(p.height)));
}

// Pixels are 0x00RRGGBB in memory, a COLORREF is 0x00BBGGRR: swapping red
// and blue converts either way.
inline uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The part of a surface a drawing routine keeps to: [x0, x1) x [y0, y1),
// inside the surface (the whole of it, or a part that is drawn again).
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
inline Clip WholeOf(const host::Pixels& p) { return Clip{0, 0, std::max(p.width, 0), RowsOf(p)}; }

// What a host puts on screen of `client` in a window of `windowW` by
// `windowH`: as much as both and the pixels really held allow, and of that
// the rows [first, end) the caller asked for, or every row when the window
// may not show the client yet (`whole`).
struct PresentRows {
    int width, height, first, end;
};
inline PresentRows RowsToPresent(int windowW, int windowH, const host::Pixels& client, int firstRow, int endRow,
                                 bool whole) {
    PresentRows r;
    r.width = std::min(windowW, client.width);
    r.height = std::min(windowH, RowsOf(client));
    r.first = whole ? 0 : std::max(firstRow, 0);
    r.end = whole ? r.height : std::min(endRow, r.height);
    return r;
}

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
