// The pixels a host shows: what every host is given to present and every
// gdi32 surface is made of, and the sums each host makes of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Pixels 0x00RRGGBB, rows top to bottom, no padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
};

// Rows a surface really holds (a window's pixels are trusted only as far as they go).
inline int RowsOf(const Pixels& p) {
    if (p.width <= 0 || p.height <= 0) return 0;
    if (p.data.size() >= static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) return p.height;
    size_t rows = p.data.size() / static_cast<size_t>(p.width);
    return static_cast<int>(std::min<size_t>(rows, static_cast<size_t>(p.height)));
}

// Pixels are 0x00RRGGBB in memory, a COLORREF (and a canvas's bytes read as
// one word) 0x00BBGGRR: swapping red and blue converts either way.
inline uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// What a host puts on screen of `client` in a window of `windowW` by
// `windowH`: as much as both and the pixels really held allow, and of that
// the rows [first, end) the caller asked for, or every row when the window
// may not show the client yet (`whole`). This is the last step of a frame's
// way to the screen, what only the host knows: its window's size, and
// whether its screen still holds the rows it was not asked for.
struct PresentRows {
    int width, height, first, end;
};
inline PresentRows RowsToPresent(int windowW, int windowH, const Pixels& client, int firstRow, int endRow, bool whole) {
    PresentRows r;
    r.width = std::min(windowW, client.width);
    r.height = std::min(windowH, RowsOf(client));
    r.first = whole ? 0 : std::max(firstRow, 0);
    r.end = whole ? r.height : std::min(endRow, r.height);
    return r;
}

}  // namespace host
