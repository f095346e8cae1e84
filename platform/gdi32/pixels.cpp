// gdi32's pixel routines that are too long to be inline, and the row copy,
// built for more than one processor.
#include "gdi32/pixels.h"

#include <cstring>

#include "gdi32/font/font.h"

namespace platform::gdi {

// With the widest loads and stores the processor has: inline, since a row of
// a tile or of the window is too short for a call to memcpy to pay for itself.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void CopyRows(uint32_t* __restrict to, size_t toStride, const uint32_t* __restrict from, size_t fromStride,
              size_t columns, int rows) {
    for (int r = 0; r < rows; ++r, to += toStride, from += fromStride) {
        size_t n = columns;
        uint32_t* t = to;
        const uint32_t* f = from;
#if defined(__GNUC__)
        typedef uint32_t Wide __attribute__((vector_size(32), aligned(4), may_alias));
        for (; n >= 16; n -= 16, t += 16, f += 16) {
            const Wide a = *reinterpret_cast<const Wide*>(f), b = *reinterpret_cast<const Wide*>(f + 8);
            *reinterpret_cast<Wide*>(t) = a;
            *reinterpret_cast<Wide*>(t + 8) = b;
        }
#endif
        for (; n > 0; --n) *t++ = *f++;
    }
}

bool PaintRectangle(host::Pixels& p, const Clip& clip, int left, int top, int right, int bottom, uint32_t pen,
                    uint32_t brush, bool hollow) {
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    if (w < 1 || h < 1 || (w == 1 && h == 1)) return false;
    bool wrote = FillRect(p, clip, left, top, right, int64_t(top) + 1, pen);
    wrote |= FillRect(p, clip, left, int64_t(bottom) - 1, right, bottom, pen);
    // The rows between: pen, brush, pen.
    const int x0 = std::max(left, clip.x0), x1 = std::min(right, clip.x1);
    const int y0 = static_cast<int>(std::max<int64_t>(int64_t(top) + 1, clip.y0));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t(bottom) - 1, clip.y1));
    if (x0 >= x1 || y0 >= y1) return wrote;
    const bool leftPen = left >= clip.x0, rightPen = int64_t(right) - 1 < clip.x1;
    const int b0 = static_cast<int>(std::max<int64_t>(int64_t(left) + 1, clip.x0));
    const int b1 = hollow ? b0 : static_cast<int>(std::min<int64_t>(int64_t(right) - 1, clip.x1));
    const size_t stride = static_cast<size_t>(p.width);
    uint32_t* row = p.data.data() + static_cast<size_t>(y0) * stride;
    if (x0 == 0 && x1 == p.width && b1 > b0) {
        // As wide as the surface: the rows between are one run of brush
        // with the pen on top at the edges that lie inside. A block at a
        // time, so the pen finds its rows still in the cache.
        constexpr int kBlock = 32;
        for (int y = y0; y < y1; y += kBlock) {
            const int n = std::min(kBlock, y1 - y);
            FillPixels(row, stride * n, brush);
            for (int r = 0; r < n; ++r, row += stride) {
                if (leftPen) row[left] = pen;
                if (rightPen) row[right - 1] = pen;
            }
        }
    } else {
        for (int y = y0; y < y1; ++y, row += stride) {
            if (b0 < b1) FillPixels(row + b0, static_cast<size_t>(b1 - b0), brush);
            if (leftPen) row[left] = pen;
            if (rightPen) row[right - 1] = pen;
        }
    }
    return true;
}

Block ClipBlock(const Clip& clip, int x, int y, int width, int height, const host::Pixels& from, int sourceX,
                int sourceY) {
    Block b{};
    if (width <= 0 || height <= 0) return b;
    int64_t sx0 = sourceX, sy0 = sourceY, sx1 = int64_t(sourceX) + width, sy1 = int64_t(sourceY) + height;
    int64_t dx0 = int64_t(x) - clip.x0, dy0 = int64_t(y) - clip.y0;
    ClipStart(sx0, dx0);
    ClipStart(sy0, dy0);
    sx1 = std::min<int64_t>(sx1, from.width);
    sy1 = std::min<int64_t>(sy1, RowsOf(from));
    ClipStart(dx0, sx0);
    ClipStart(dy0, sy0);
    sx1 = std::min<int64_t>(sx1, sx0 + (int64_t(clip.x1 - clip.x0) - dx0));
    sy1 = std::min<int64_t>(sy1, sy0 + (int64_t(clip.y1 - clip.y0) - dy0));
    if (sx0 >= sx1 || sy0 >= sy1) return b;
    b.sx = sx0;
    b.sy = sy0;
    b.dx = dx0 + clip.x0;
    b.dy = dy0 + clip.y0;
    b.columns = static_cast<size_t>(sx1 - sx0);
    b.rows = static_cast<int>(sy1 - sy0);
    return b;
}

void CopyBlock(host::Pixels& to, const host::Pixels& from, const Block& b) {
    const uint32_t* source = from.data.data() + b.sy * from.width + b.sx;
    uint32_t* dest = to.data.data() + b.dy * to.width + b.dx;
    if (&to != &from) {
        CopyRows(dest, static_cast<size_t>(to.width), source, static_cast<size_t>(from.width), b.columns, b.rows);
    } else if (b.dy > b.sy) {
        // Overlapping copy within one surface, downwards: go bottom-up.
        for (int r = b.rows - 1; r >= 0; --r)
            std::memmove(dest + int64_t(r) * to.width, source + int64_t(r) * from.width, b.columns * 4);
    } else {
        for (int r = 0; r < b.rows; ++r)
            std::memmove(dest + int64_t(r) * to.width, source + int64_t(r) * from.width, b.columns * 4);
    }
}

bool PaintText(GdiFont& font, host::Pixels& p, const Clip& clip, int x, int y, const unsigned char* text, int count,
               bool opaque, uint32_t paper, uint32_t ink) {
    bool wrote = false;
    if (opaque)
        wrote = FillRect(p, clip, x, y, int64_t(x) + TextRunWidth(font, text, count), int64_t(y) + GdiFontHeight(font),
                         paper);
    wrote |= DrawTextRun(font, p, clip, x, y, text, count, ink);
    return wrote;
}

}  // namespace platform::gdi
