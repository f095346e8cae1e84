// gdi32's bitmaps and their pixels: a compatible bitmap made, copies
// between DCs (BitBlt, the window's end of a frame) and single pixels set
// and read. The pixel routines are pixels.h's, the deferral of repeated
// runs deferral.h's.
#include <algorithm>
#include <cstring>

#include "gdi32/deferral.h"
#include "gdi32/objects.h"
#include "gdi32/pixels.h"

using namespace platform;
using namespace platform::gdi;

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    Dc* dc = FindDc(handle);
    if (!dc) return nullptr;
    HandleTable& t = Handles();
    if (width == 0 || height == 0) return static_cast<HBITMAP>(HandleOf(t.defaultBitmap));
    // Wine takes the size of a negative extent.
    uint64_t w = static_cast<uint64_t>(width < 0 ? -static_cast<int64_t>(width) : width);
    uint64_t h = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    if (w * h * 4 > kMaxSurfaceBytes) return nullptr;
    // A memory DC that holds a monochrome bitmap makes monochrome bitmaps; we keep
    // their pixels 32-bit and only report them as 1 bit per pixel.
    bool monochrome = dc->memory && t.slots[dc->bitmap].bitmap->monochrome;
    uint32_t index = MakeBitmap(static_cast<int>(w), static_cast<int>(h), monochrome, false);
    if (index == kNoSlot) return nullptr;
    return static_cast<HBITMAP>(HandleOf(index));
}

namespace {

// A copy onto a window, the second step of a frame's way to the screen
// (gdi32.h). Most frames are the last one again, so only the rows that
// differ from what the window holds are written, and only those are
// reported. When the window's last copy was the same one from the same
// bitmap, only the rows that bitmap wrote since can differ.
void CopyToWindow(Dc& window, const Block& block, const host::Pixels& source, Bitmap* from, const Shown& copy) {
    host::Pixels& to = *window.surface;
    int r0 = 0, r1 = block.rows;
    int writtenFirst, writtenEnd;
    if (from && window.shown.SameCopy(copy) && from->WrittenSince(window.shown.stamp, &writtenFirst, &writtenEnd)) {
        r0 = static_cast<int>(std::clamp<int64_t>(writtenFirst - block.sy, 0, block.rows));
        r1 = static_cast<int>(std::clamp<int64_t>(writtenEnd - block.sy, r0, block.rows));
    }
    int first = block.rows, end = 0;
    const size_t bytes = block.columns * 4;
    const uint32_t* f = source.data.data() + (block.sy + r0) * source.width + block.sx;
    uint32_t* t = to.data.data() + (block.dy + r0) * to.width + block.dx;
    for (int r = r0; r < r1; ++r, t += to.width, f += source.width) {
        if (std::memcmp(t, f, bytes) == 0) continue;
        std::memcpy(t, f, bytes);
        first = std::min(first, r);
        end = r + 1;
    }
    if (first >= end) first = end = 0;
    Changed(window, static_cast<int>(block.dy) + first, static_cast<int>(block.dy) + end);
    if (!from) return;
    window.shown = copy;
    window.shown.stamp = from->stamp;
    from->CountWritesFromNow();
}

}  // namespace

BOOL BitBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
            DWORD rop) {
    Dc* dest = FindDc(destHandle);
    Dc* source = FindDc(sourceHandle);
    if (!dest || !source || rop != SRCCOPY) return FALSE;
    host::Pixels* dp = dest->surface;
    host::Pixels* sp = source->surface;
    if (!dp || !sp) return TRUE;
    Bitmap* from = source->memory ? source->bits : nullptr;  // a window's pixels have no stamp
    if (from) BringUpToDate(*from);
    const CopyCall call{x, y, width, height, sourceX, sourceY, from, from ? from->stamp : 0};
    // A copy the last run made in the same place had something to copy.
    if (dest->memory && HoldRepeatQuickly(dest->bits->runs, call)) return TRUE;
    const Block block = ClipBlock(WholeOf(*dp), x, y, width, height, *sp, sourceX, sourceY);
    if (block.rows == 0) return TRUE;
    if (!dest->memory && sp != dp) {
        CopyToWindow(*dest, block, *sp, from, Shown{from, 0, x, y, width, height, sourceX, sourceY});
        return TRUE;
    }
    if (dest->memory && Defer(*dest->bits, Call(call))) return TRUE;
    CopyBlock(*dp, *sp, block);
    Changed(*dest, static_cast<int>(block.dy), static_cast<int>(block.dy) + block.rows);
    return TRUE;
}

namespace {

// SetPixel past its first test: outside the surface nothing changes and, as
// under Wine, the request comes back.
__attribute__((noinline)) COLORREF SetPixelAtOnce(Dc& dc, int x, int y, uint32_t pixel, COLORREF colour) {
    host::Pixels* p = dc.surface;
    if (!p || x < 0 || y < 0 || x >= p->width || y >= RowsOf(*p)) return colour;
    const PixelCall call{x, y, pixel};
    if (dc.memory && (HoldPixelQuickly(dc.bits->runs, call) || Defer(*dc.bits, Call(call)))) return colour & 0xFFFFFF;
    p->data[static_cast<size_t>(y) * p->width + x] = pixel;
    Changed(dc, y, y + 1);
    return colour & 0xFFFFFF;
}

}  // namespace

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    const uint32_t pixel = SwapRedBlue(colour & 0xFFFFFF);
    // A pixel the last run set in the same place lies inside the surface.
    if (dc->memory && HoldRepeatQuickly(dc->bits->runs, PixelCall{x, y, pixel})) return colour & 0xFFFFFF;
    return SetPixelAtOnce(*dc, x, y, pixel, colour);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    host::Pixels* p = dc->surface;
    if (!p || x < 0 || y < 0 || x >= p->width || y >= RowsOf(*p)) return CLR_INVALID;
    if (dc->memory) BringUpToDate(*dc->bits);
    return SwapRedBlue(p->data[static_cast<size_t>(y) * p->width + x]);
}
