// gdi32's calls as the game makes them: objects (GetStockObject,
// SelectObject, DeleteObject ...), drawing (Rectangle, BitBlt, SetPixel) and
// text (CreateFontA, TextOutA ...). The objects and their handles are
// objects.cpp's, the pixel routines pixels.h's; glyphs come from
// font/text.cpp, which draws on the pixels it is given and knows nothing of
// handles.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/watch.h"
#include "gdi32/deferral.h"
#include "gdi32/font/font.h"
#include "gdi32/objects.h"
#include "gdi32/pixels.h"

using namespace platform;
using namespace platform::gdi;
using platform::watch::ReportCall;

// ---------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int index) {
    EnsureStock();
    HandleTable& t = Handles();
    uint32_t slot;
    switch (index) {
        case WHITE_BRUSH: slot = t.whiteBrush; break;
        case BLACK_BRUSH: slot = t.blackBrush; break;
        case NULL_BRUSH: slot = t.nullBrush; break;
        case WHITE_PEN: slot = t.whitePen; break;
        case BLACK_PEN: slot = t.blackPen; break;
        case SYSTEM_FONT: slot = t.systemFont; break;
        default: return nullptr;
    }
    return HandleOf(slot);
}

BOOL DeleteObject(HGDIOBJ object) {
    ReportCall("DeleteObject", object);
    uint32_t index;
    Slot* s = FindAny(object, &index);
    if (!s) return FALSE;
    // Stock objects stay; a DC is DeleteDC's (Wine answers 1 and keeps it too).
    if (s->stock || s->kind == Kind::Dc) return TRUE;
    bool selected = s->kind == Kind::Bitmap ? s->bitmap->selected : s->selections > 0;
    if (selected) {
        s->deletePending = true;  // goes when the last DC lets go of it
        return TRUE;
    }
    Release(index);
    return TRUE;
}

HDC CreateCompatibleDC(HDC like) {
    if (like && !FindDc(like)) return nullptr;
    uint32_t index = NewDc(true);
    if (index == kNoSlot) return nullptr;
    return static_cast<HDC>(HandleOf(index));
}

BOOL DeleteDC(HDC handle) {
    ReportCall("DeleteDC", handle);
    uint32_t index;
    Slot* s = Find(handle, Kind::Dc, &index);
    if (!s) return FALSE;
    if (!s->dc->memory) return TRUE;  // a window's DC belongs to its window
    FreeDc(index);
    return TRUE;
}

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

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    Slot* dcSlot = Find(handle, Kind::Dc);
    if (!dcSlot) return nullptr;
    uint32_t index;
    Slot* s = FindAny(object, &index);
    if (!s) return nullptr;
    Dc& dc = *dcSlot->dc;
    HandleTable& t = Handles();
    uint32_t* current;
    switch (s->kind) {
        case Kind::Bitmap: {
            if (!dc.memory) return nullptr;
            if (index == dc.bitmap) return object;
            Bitmap& bitmap = *s->bitmap;
            if (!s->stock) {
                if (bitmap.selected) return nullptr;  // already in another DC
                bitmap.selected = true;
            }
            uint32_t old = dc.bitmap;
            dc.bitmap = index;
            dc.bits = &bitmap;
            dc.surface = &bitmap.pixels;
            HGDIOBJ previous = HandleOf(old);
            if (!t.slots[old].stock) LetGo(old);
            return previous;
        }
        case Kind::Brush:
            current = &dc.brush;
            dc.brushPixel = s->colour;
            dc.brushHollow = s->hollow;
            break;
        case Kind::Pen:
            current = &dc.pen;
            dc.penPixel = s->colour;
            break;
        case Kind::Font: current = &dc.font; break;
        default: return nullptr;
    }
    uint32_t old = *current;
    HGDIOBJ previous = HandleOf(old);
    if (old == index) return previous;
    Hold(index);
    *current = index;
    LetGo(old);
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    Dc* dc = FindDc(handle);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return HandleOf(dc->pen);
        case OBJ_BRUSH: return HandleOf(dc->brush);
        case OBJ_FONT: return HandleOf(dc->font);
        case OBJ_BITMAP: return dc->memory ? HandleOf(dc->bitmap) : nullptr;
        default: return nullptr;
    }
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    Slot* s = Find(object, Kind::Bitmap);
    if (!s) return 0;
    if (!buffer) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    const Bitmap& b = *s->bitmap;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = b.pixels.width;
    info.bmHeight = b.pixels.height;
    info.bmPlanes = 1;
    info.bmBitsPixel = b.monochrome ? 1 : 32;
    info.bmWidthBytes = b.monochrome ? (b.pixels.width + 15) / 16 * 2 : b.pixels.width * 4;
    info.bmBits = nullptr;
    std::memcpy(buffer, &info, sizeof info);
    return static_cast<int>(sizeof(BITMAP));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    EnsureStock();
    uint32_t index = MakeBrush(SwapRedBlue(colour & 0xFFFFFF), false, false);
    if (index == kNoSlot) return nullptr;
    return static_cast<HBRUSH>(HandleOf(index));
}

// ---------------------------------------------------------------- drawing

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(handle);
    if (!dc) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    host::Pixels* p = dc->surface;
    if (!p) return TRUE;
    if (dc->memory &&
        Defer(*dc->bits, Call(RectangleCall{left, top, right, bottom, dc->penPixel, dc->brushPixel, dc->brushHollow})))
        return TRUE;
    if (PaintRectangle(*p, WholeOf(*p), left, top, right, bottom, dc->penPixel, dc->brushPixel, dc->brushHollow))
        Changed(*dc, std::max(top, 0), std::min(bottom, RowsOf(*p)));
    return TRUE;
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

// ---------------------------------------------------------------- text

HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD /*italic*/,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outputPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCSTR faceName) {
    EnsureStock();
    uint32_t index = Allocate(Kind::Font, false);
    if (index == kNoSlot) return nullptr;
    Handles().slots[index].font = CreateGdiFont(height, width, weight, faceName);
    const HFONT font = static_cast<HFONT>(HandleOf(index));
    // The request as the page's list of them writes it (web/font-requests.txt).
    const std::string request = std::to_string(height) + ' ' + std::to_string(width) + ' ' + std::to_string(weight) +
                                ' ' + (faceName ? std::string(faceName, strnlen(faceName, 31)) : std::string());
    ReportCall("CreateFontA", font, request.data(), static_cast<int>(request.size()));
    return font;
}

int SetBkMode(HDC handle, int mode) {
    Dc* dc = FindDc(handle);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int GetBkMode(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->bkMode : 0;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->textColour;
    dc->textColour = colour & 0xFFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->textColour : CLR_INVALID;
}

COLORREF GetBkColor(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->bkColour : CLR_INVALID;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR string, int count, SIZE* size) {
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font || count < 0 || !size || (count > 0 && !string)) return FALSE;
    if (count == 0) {  // Wine answers 0 by 0
        size->cx = 0;
        size->cy = 0;
        return TRUE;
    }
    if (!GdiFontUsable(*font)) return FALSE;
    size->cx = static_cast<LONG>(TextRunWidth(*font, reinterpret_cast<const unsigned char*>(string), count));
    size->cy = GdiFontHeight(*font);
    return TRUE;
}

int GetTextFaceA(HDC handle, int size, LPSTR name) {
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font) return 0;
    const std::string face = InstalledFamily(*font);
    if (!name) return static_cast<int>(face.size()) + 1;  // the room it needs
    if (size <= 0) return 0;
    const size_t copied = std::min(face.size(), static_cast<size_t>(size) - 1);
    std::memcpy(name, face.data(), copied);
    name[copied] = '\0';
    return static_cast<int>(copied);
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR string, int count) {
    ReportCall("TextOutA", handle, string, count);
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font || count < 0 || (count > 0 && !string)) return FALSE;
    if (count == 0) return TRUE;
    if (!GdiFontUsable(*font)) return FALSE;
    host::Pixels* p = dc->surface;
    if (!p) return TRUE;
    const auto* bytes = reinterpret_cast<const unsigned char*>(string);
    const bool opaque = dc->bkMode == OPAQUE;
    const uint32_t paper = SwapRedBlue(dc->bkColour), ink = SwapRedBlue(dc->textColour);
    if (dc->memory && Defer(*dc->bits,
                            Call(TextCall{x, y, ink, paper, opaque, font, Handles().slots[dc->font].stamp, 0,
                                          static_cast<uint32_t>(count)}),
                            bytes))
        return TRUE;
    if (PaintText(*font, *p, WholeOf(*p), x, y, bytes, count, opaque, paper, ink)) Changed(*dc, 0, RowsOf(*p));
    return TRUE;
}
