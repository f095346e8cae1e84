// gdi32's pixel routines: filling and copying runs of 0x00RRGGBB pixels,
// clipped to the surface they are on. They know nothing of handles or DCs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "common/util.h"

namespace platform {
struct GdiFont;
}

namespace platform::gdi {

// Sets n pixels to one value. Where a wide character is 32 bits, the C
// library's wmemset does exactly that, with the widest stores the processor
// has; elsewhere a loop the compiler makes into a few wide stores.
inline void FillPixels(uint32_t* to, size_t n, uint32_t pixel) {
    if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
        std::wmemset(reinterpret_cast<wchar_t*>(to), static_cast<wchar_t>(pixel), n);
        return;
    }
#if defined(__GNUC__)
    typedef uint32_t Wide __attribute__((vector_size(16), aligned(4), may_alias));
    const Wide wide = {pixel, pixel, pixel, pixel};
    for (; n >= 8; n -= 8, to += 8) {
        *reinterpret_cast<Wide*>(to) = wide;
        *reinterpret_cast<Wide*>(to + 4) = wide;
    }
#endif
    for (; n > 0; --n) *to++ = pixel;
}

// Copies `rows` rows of `columns` pixels between two surfaces that don't overlap.
void CopyRows(uint32_t* __restrict to, size_t toStride, const uint32_t* __restrict from, size_t fromStride,
              size_t columns, int rows);

// Fills [x0, x1) x [y0, y1) as far as it lies inside `clip`; false if that left nothing.
inline bool FillRect(host::Pixels& p, const Clip& clip, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                     uint32_t pixel) {
    x0 = std::max<int64_t>(x0, clip.x0);
    y0 = std::max<int64_t>(y0, clip.y0);
    x1 = std::min<int64_t>(x1, clip.x1);
    y1 = std::min<int64_t>(y1, clip.y1);
    if (x0 >= x1 || y0 >= y1) return false;
    uint32_t* first = p.data.data() + static_cast<size_t>(y0) * p.width + x0;
    const size_t n = static_cast<size_t>(x1 - x0);
    if (n == static_cast<size_t>(p.width)) {
        FillPixels(first, n * static_cast<size_t>(y1 - y0), pixel);  // whole rows lie back to back
        return true;
    }
    for (int64_t y = y0; y < y1; ++y, first += p.width) FillPixels(first, n, pixel);
    return true;
}

// A span starting before 0 starts at 0, and the span it is copied from or to
// moves along with it.
inline void ClipStart(int64_t& start, int64_t& other) {
    if (start < 0) {
        other -= start;
        start = 0;
    }
}

// Rectangle's pixels, the corners in order (right and bottom exclusive): the
// pen along its outermost rows and columns, the brush inside unless hollow,
// nothing for a 1 by 1 rectangle. Only what lies inside `clip` is written;
// false if nothing was.
bool PaintRectangle(host::Pixels& p, const Clip& clip, int left, int top, int right, int bottom, uint32_t pen,
                    uint32_t brush, bool hollow);

// A block copy between two surfaces, clipped: the source rectangle to its
// surface, then the destination to `clip`, moving the other along each time.
struct Block {
    int64_t sx, sy, dx, dy;  // top-left corners in the source and the destination
    size_t columns = 0;
    int rows = 0;  // 0: nothing to copy
};
Block ClipBlock(const Clip& clip, int x, int y, int width, int height, const host::Pixels& from, int sourceX,
                int sourceY);
// Copies the block between memory surfaces (the same one too).
void CopyBlock(host::Pixels& to, const host::Pixels& from, const Block& b);

// TextOutA's pixels: the cell box in `paper` if opaque, then the glyphs
// blended in `ink`, inside `clip`; false if nothing was written.
bool PaintText(GdiFont& font, host::Pixels& p, const Clip& clip, int x, int y, const unsigned char* text, int count,
               bool opaque, uint32_t paper, uint32_t ink);

}  // namespace platform::gdi
