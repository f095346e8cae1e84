// gdi32's calls as the game makes them: objects (GetStockObject,
// SelectObject, DeleteObject ...), drawing (Rectangle, BitBlt, SetPixel) and
// text (CreateFontA, TextOutA ...). The objects and their handles are
// gdi32_objects.cpp's, the pixel routines gdi32_pixels.h's; glyphs come from
// gdi32_font.cpp, which draws on the pixels it is given and knows nothing of
// handles.
#include <algorithm>
#include <cstring>

#include "gdi32_font.h"
#include "gdi32_objects.h"
#include "gdi32_pixels.h"
#include "watch.h"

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
    Slot* s = Find(object, Kind::Free, &index);
    if (!s) return FALSE;
    // Stock objects stay; a DC is DeleteDC's (Wine answers 1 and keeps it too).
    if (s->stock || s->kind == Kind::Dc) return TRUE;
    bool selected = s->kind == Kind::Bitmap ? s->bitmap->selectedIn >= 0 : s->selections > 0;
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
    uint32_t dcIndex;
    Slot* dcSlot = Find(handle, Kind::Dc, &dcIndex);
    if (!dcSlot) return nullptr;
    uint32_t index;
    Slot* s = Find(object, Kind::Free, &index);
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
                if (bitmap.selectedIn >= 0) return nullptr;  // already in another DC
                bitmap.selectedIn = static_cast<int>(dcIndex);
            }
            uint32_t old = dc.bitmap;
            dc.bitmap = index;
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
    // The outline runs along the inside of the rectangle; a 1x1 one draws nothing.
    if (!p || right - left < 1 || bottom - top < 1 || (right - left == 1 && bottom - top == 1)) return TRUE;
    const uint32_t pen = dc->penPixel;
    bool wrote = FillRect(*p, left, top, right, top + 1, pen);
    wrote |= FillRect(*p, left, bottom - 1, right, bottom, pen);
    // The rows between: pen, brush, pen.
    const int rows = RowsOf(*p);
    const int x0 = std::max(left, 0), x1 = std::min(right, p->width);
    const int y0 = std::max(top + 1, 0), y1 = std::min(bottom - 1, rows);
    if (x0 < x1 && y0 < y1) {
        const int b0 = std::max(left + 1, 0), b1 = dc->brushHollow ? b0 : std::min(right - 1, p->width);
        const size_t stride = static_cast<size_t>(p->width);
        uint32_t* row = p->data.data() + static_cast<size_t>(y0) * stride;
        if (x0 == 0 && x1 == p->width && b1 > b0) {
            // As wide as the surface: the rows between are one run of brush
            // with the pen on top at the edges that lie inside. A block at a
            // time, so the pen finds its rows still in the cache.
            constexpr int kBlock = 32;
            for (int y = y0; y < y1; y += kBlock) {
                const int n = std::min(kBlock, y1 - y);
                FillPixels(row, stride * n, dc->brushPixel);
                for (int r = 0; r < n; ++r, row += stride) {
                    if (left >= 0) row[left] = pen;
                    if (right - 1 < p->width) row[right - 1] = pen;
                }
            }
        } else {
            for (int y = y0; y < y1; ++y, row += stride) {
                if (b0 < b1) FillPixels(row + b0, static_cast<size_t>(b1 - b0), dc->brushPixel);
                if (left >= 0) row[left] = pen;
                if (right - 1 < p->width) row[right - 1] = pen;
            }
        }
        wrote = true;
    }
    if (wrote) Changed(*dc, std::max(top, 0), std::min(bottom, rows));
    return TRUE;
}

BOOL BitBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
            DWORD rop) {
    Dc* dest = FindDc(destHandle);
    Dc* source = FindDc(sourceHandle);
    if (!dest || !source || rop != SRCCOPY) return FALSE;
    host::Pixels* dp = dest->surface;
    host::Pixels* sp = source->surface;
    if (!dp || !sp || width <= 0 || height <= 0) return TRUE;
    // Clip the source rectangle to its surface, then the destination to its own,
    // moving the other rectangle along each time.
    int64_t sx0 = sourceX, sy0 = sourceY, sx1 = int64_t(sourceX) + width, sy1 = int64_t(sourceY) + height;
    int64_t dx0 = x, dy0 = y;
    ClipStart(sx0, dx0);
    ClipStart(sy0, dy0);
    sx1 = std::min<int64_t>(sx1, sp->width);
    sy1 = std::min<int64_t>(sy1, RowsOf(*sp));
    ClipStart(dx0, sx0);
    ClipStart(dy0, sy0);
    sx1 = std::min<int64_t>(sx1, sx0 + (int64_t(dp->width) - dx0));
    sy1 = std::min<int64_t>(sy1, sy0 + (int64_t(RowsOf(*dp)) - dy0));
    if (sx0 >= sx1 || sy0 >= sy1) return TRUE;
    const size_t columns = static_cast<size_t>(sx1 - sx0);
    const int rows = static_cast<int>(sy1 - sy0);
    const uint32_t* from = sp->data.data() + sy0 * sp->width + sx0;
    uint32_t* to = dp->data.data() + dy0 * dp->width + dx0;
    if (sp == dp && dy0 > sy0) {
        // Overlapping copy within one surface, downwards: go bottom-up.
        for (int r = rows - 1; r >= 0; --r)
            std::memmove(to + int64_t(r) * dp->width, from + int64_t(r) * sp->width, columns * 4);
    } else if (sp == dp) {
        for (int r = 0; r < rows; ++r)
            std::memmove(to + int64_t(r) * dp->width, from + int64_t(r) * sp->width, columns * 4);
    } else if (dest->memory) {
        CopyRows(to, static_cast<size_t>(dp->width), from, static_cast<size_t>(sp->width), columns, rows);
    } else {
        // Onto a window: most frames are the last one again, so only the rows
        // that differ are written, and only those are shown anew.
        int first = rows, end = 0;
        const size_t bytes = columns * 4;
        for (int r = 0; r < rows; ++r, to += dp->width, from += sp->width) {
            if (std::memcmp(to, from, bytes) == 0) continue;
            std::memcpy(to, from, bytes);
            first = std::min(first, r);
            end = r + 1;
        }
        if (first >= end) first = end = 0;
        Changed(*dest, static_cast<int>(dy0) + first, static_cast<int>(dy0) + end);
        return TRUE;
    }
    Changed(*dest, static_cast<int>(dy0), static_cast<int>(dy0) + rows);
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    host::Pixels* p = dc->surface;
    // Outside the surface nothing changes and, as under Wine, the request comes back.
    if (!p || x < 0 || y < 0 || x >= p->width || y >= RowsOf(*p)) return colour;
    p->data[static_cast<size_t>(y) * p->width + x] = SwapRedBlue(colour & 0xFFFFFF);
    Changed(*dc, y, y + 1);
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    host::Pixels* p = dc->surface;
    if (!p || x < 0 || y < 0 || x >= p->width || y >= RowsOf(*p)) return CLR_INVALID;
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
    return static_cast<HFONT>(HandleOf(index));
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
    bool wrote = false;
    if (dc->bkMode == OPAQUE) {
        // The cell's far edges may lie past what an int holds; the surface never does.
        const int64_t right = std::min<int64_t>(int64_t(x) + TextRunWidth(*font, bytes, count), p->width);
        const int64_t bottom = std::min<int64_t>(int64_t(y) + GdiFontHeight(*font), p->height);
        wrote = FillRect(*p, x, y, static_cast<int>(right), static_cast<int>(bottom), SwapRedBlue(dc->bkColour));
    }
    wrote |= DrawTextRun(*font, *p, x, y, bytes, count, SwapRedBlue(dc->textColour));
    if (wrote) Changed(*dc, 0, RowsOf(*p));
    return TRUE;
}
