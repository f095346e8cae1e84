// gdi32 in software: the handle table, device contexts, bitmaps, brushes,
// pens, fonts, and the drawing calls the game makes (Rectangle, BitBlt,
// SetPixel, TextOutA). Glyphs come from gdi32_font.cpp, which draws on the
// pixels it is given and knows nothing of handles.
//
// Every handle is looked up in one table: the low 16 bits of its value are a
// slot index and the next 16 a generation that changes whenever the slot is
// freed, so a stale, foreign or made-up value simply fails the lookup and is
// never dereferenced.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "gdi32.h"
#include "gdi32_font.h"

namespace platform {
namespace {

enum class Kind : uint8_t { Free, Dc, Bitmap, Brush, Pen, Font };

// Pixels are 0x00RRGGBB in memory, COLORREF 0x00BBGGRR: swapping red and blue
// converts either way.
inline uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

constexpr uint64_t kMaxSurfaceBytes = 64ull << 20;

struct Bitmap {
    host::Pixels pixels;
    bool monochrome = false;
    int selectedIn = -1;  // slot of the DC it is selected into (unused for the shared default)
};

struct Dc {
    bool memory = true;
    host::Pixels* surface = nullptr;  // the selected bitmap's pixels, or the window's (null: the screen)
    ClientChangedFn changed = nullptr;
    void* context = nullptr;
    uint32_t bitmap = 0, brush = 0, pen = 0, font = 0;  // slots of the selected objects
    int bkMode = OPAQUE;
    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    // Cached from the selected brush and pen, which never change.
    uint32_t brushPixel = 0xFFFFFF;
    bool brushHollow = false;
    uint32_t penPixel = 0;
};

struct Slot {
    uint16_t generation = 1;
    Kind kind = Kind::Free;
    bool stock = false;
    bool deletePending = false;
    uint32_t selections = 0;  // brushes, pens, fonts: number of DCs holding it
    uint32_t colour = 0;      // brushes and pens: the pixel value
    bool hollow = false;      // NULL_BRUSH
    uint32_t nextFree = 0;
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Dc> dc;
    GdiFont* font = nullptr;
};

constexpr uint32_t kNoSlot = 0xFFFFFFFF;
constexpr size_t kMaxSlots = 0x10000;

struct Table {
    std::vector<Slot> slots;
    uint32_t freeList = kNoSlot;
    size_t live = 0;  // non-stock objects
    bool stockReady = false;
    uint32_t whiteBrush = 0, blackBrush = 0, nullBrush = 0, whitePen = 0, blackPen = 0, systemFont = 0,
             defaultBitmap = 0;
};

// Never destroyed: other modules may still let go of their DCs while the process exits.
Table& T() {
    static Table* table = new Table;
    return *table;
}

// The DC looked up last: drawing calls come in runs on one DC (a line is a
// SetPixel per pixel), so most look-ups end here. Freeing a DC forgets it.
struct LastDc {
    HDC handle = nullptr;
    Dc* dc = nullptr;
} lastDc;

inline void* HandleOf(uint32_t index) {
    const Slot& s = T().slots[index];
    return reinterpret_cast<void*>((static_cast<uintptr_t>(s.generation) << 16) | index);
}

// The slot of a live object of the given kind, or null.
inline Slot* Find(const void* handle, Kind kind, uint32_t* indexOut = nullptr) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    uint32_t index = static_cast<uint32_t>(value & 0xFFFF);
    uintptr_t generation = value >> 16;
    Table& t = T();
    if (index >= t.slots.size()) return nullptr;
    Slot& s = t.slots[index];
    if (s.kind == Kind::Free || s.generation != generation) return nullptr;
    if (kind != Kind::Free && s.kind != kind) return nullptr;
    if (indexOut) *indexOut = index;
    return &s;
}

void EnsureStock();

uint32_t Allocate(Kind kind, bool stock) {
    Table& t = T();
    uint32_t index;
    if (t.freeList != kNoSlot) {
        index = t.freeList;
        t.freeList = t.slots[index].nextFree;
    } else {
        if (t.slots.size() >= kMaxSlots) return kNoSlot;
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.kind = kind;
    s.stock = stock;
    s.deletePending = false;
    s.selections = 0;
    s.colour = 0;
    s.hollow = false;
    if (!stock) ++t.live;
    return index;
}

void Release(uint32_t index) {
    Table& t = T();
    Slot& s = t.slots[index];
    if (s.kind == Kind::Font && s.font) DestroyGdiFont(s.font);
    s.font = nullptr;
    s.bitmap.reset();
    if (s.dc && s.dc.get() == lastDc.dc) lastDc = LastDc{};
    s.dc.reset();
    s.kind = Kind::Free;
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = t.freeList;
    t.freeList = index;
    if (!s.stock) --t.live;
    s.stock = false;
}

uint32_t MakeBrush(uint32_t pixel, bool hollow, bool stock) {
    uint32_t index = Allocate(Kind::Brush, stock);
    if (index == kNoSlot) return index;
    T().slots[index].colour = pixel;
    T().slots[index].hollow = hollow;
    return index;
}

uint32_t MakePen(uint32_t pixel) {
    uint32_t index = Allocate(Kind::Pen, true);
    T().slots[index].colour = pixel;
    return index;
}

uint32_t MakeBitmap(int width, int height, bool monochrome, bool stock) {
    uint32_t index = Allocate(Kind::Bitmap, stock);
    if (index == kNoSlot) return index;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->pixels.width = width;
    bitmap->pixels.height = height;
    bitmap->pixels.data.assign(static_cast<size_t>(width) * height, 0);
    bitmap->monochrome = monochrome;
    T().slots[index].bitmap = std::move(bitmap);
    return index;
}

void EnsureStock() {
    Table& t = T();
    if (t.stockReady) return;
    t.stockReady = true;
    t.slots.reserve(64);
    t.whiteBrush = MakeBrush(0xFFFFFF, false, true);
    t.blackBrush = MakeBrush(0x000000, false, true);
    t.nullBrush = MakeBrush(0x000000, true, true);
    t.whitePen = MakePen(0xFFFFFF);
    t.blackPen = MakePen(0x000000);
    t.defaultBitmap = MakeBitmap(1, 1, true, true);
    t.systemFont = Allocate(Kind::Font, true);
    t.slots[t.systemFont].font = CreateGdiFont(16, 0, FW_NORMAL, "System");
}

// One more DC holds the object in `index`.
void Hold(uint32_t index) { ++T().slots[index].selections; }

// A DC let go of the object in `index`; a deletion waiting for that happens now.
void LetGo(uint32_t index) {
    Slot& s = T().slots[index];
    if (s.kind == Kind::Bitmap) {
        s.bitmap->selectedIn = -1;
        if (s.deletePending) Release(index);
        return;
    }
    if (s.selections > 0) --s.selections;
    if (s.selections == 0 && s.deletePending) Release(index);
}

uint32_t NewDc(bool memory) {
    EnsureStock();
    Table& t = T();
    uint32_t index = Allocate(Kind::Dc, false);
    if (index == kNoSlot) return index;
    auto dc = std::make_unique<Dc>();
    dc->memory = memory;
    dc->bitmap = t.defaultBitmap;
    dc->surface = memory ? &t.slots[t.defaultBitmap].bitmap->pixels : nullptr;
    dc->brush = t.whiteBrush;
    dc->pen = t.blackPen;
    dc->font = t.systemFont;
    dc->brushPixel = 0xFFFFFF;
    dc->penPixel = 0x000000;
    Hold(dc->brush);
    Hold(dc->pen);
    Hold(dc->font);
    t.slots[index].dc = std::move(dc);
    return index;
}

void FreeDc(uint32_t index) {
    Table& t = T();
    Dc& dc = *t.slots[index].dc;
    uint32_t held[] = {dc.bitmap, dc.brush, dc.pen, dc.font};
    uint32_t bitmap = dc.bitmap;
    Release(index);
    for (uint32_t h : held) {
        if (h == bitmap && t.slots[h].stock) continue;  // the shared default bitmap keeps no owner
        LetGo(h);
    }
}

// The surface a DC draws on, or null if it has none.
inline host::Pixels* SurfaceOf(Dc& dc) { return dc.surface; }

inline Dc* FindDc(HDC handle) {
    if (handle && handle == lastDc.handle) return lastDc.dc;
    Slot* s = Find(handle, Kind::Dc);
    if (!s) return nullptr;
    lastDc = LastDc{handle, s->dc.get()};
    return lastDc.dc;
}

// Rows [firstRow, endRow) of a window's pixels may have changed.
inline void Changed(Dc& dc, int firstRow, int endRow) {
    if (!dc.memory && dc.changed) dc.changed(dc.context, firstRow, endRow);
}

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

// Copies `rows` rows of `columns` pixels between two surfaces, with the
// widest loads and stores the processor has: inline, since a row of a tile
// or of the window is too short for a call to memcpy to pay for itself.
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

// Fills [x0, x1) x [y0, y1), clipped to the surface.
inline bool FillRect(host::Pixels& p, int x0, int y0, int x1, int y1, uint32_t pixel) {
    int rows = RowsOf(p);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, p.width);
    y1 = std::min(y1, rows);
    if (x0 >= x1 || y0 >= y1) return false;
    uint32_t* first = p.data.data() + static_cast<size_t>(y0) * p.width + x0;
    const size_t n = static_cast<size_t>(x1 - x0);
    if (n == static_cast<size_t>(p.width)) {
        FillPixels(first, n * static_cast<size_t>(y1 - y0), pixel);  // whole rows lie back to back
        return true;
    }
    for (int y = y0; y < y1; ++y, first += p.width) FillPixels(first, n, pixel);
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

}  // namespace

// ---------------------------------------------------------------- shared with the rest of platform/

HDC CreateWindowDC(host::Pixels* client, ClientChangedFn changed, void* context) {
    uint32_t index = NewDc(false);
    if (index == kNoSlot) return nullptr;
    Dc& dc = *T().slots[index].dc;
    dc.surface = client;
    dc.changed = changed;
    dc.context = context;
    return static_cast<HDC>(HandleOf(index));
}

void DestroyWindowDC(HDC handle) {
    uint32_t index;
    Slot* s = Find(handle, Kind::Dc, &index);
    if (!s || s->dc->memory) return;
    FreeDc(index);
}

HBITMAP CreateBitmapFromPixels(host::Pixels&& pixels) {
    EnsureStock();
    if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
    uint64_t count = static_cast<uint64_t>(pixels.width) * static_cast<uint64_t>(pixels.height);
    if (count * 4 > kMaxSurfaceBytes || pixels.data.size() < count) return nullptr;
    uint32_t index = Allocate(Kind::Bitmap, false);
    if (index == kNoSlot) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    pixels.data.resize(count);
    bitmap->pixels = std::move(pixels);
    T().slots[index].bitmap = std::move(bitmap);
    return static_cast<HBITMAP>(HandleOf(index));
}

size_t LiveGdiObjects() { return T().live; }

namespace {
CallListener callListener = nullptr;
}  // namespace

void ListenToCalls(CallListener listener) { callListener = listener; }

void ReportCall(const char* call, const void* handle, const char* text, int count) {
    if (callListener) callListener(call, handle, text, count);
}

}  // namespace platform

using namespace platform;

// ---------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int index) {
    EnsureStock();
    Table& t = T();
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
    Table& t = T();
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
    Table& t = T();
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
    host::Pixels* p = SurfaceOf(*dc);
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
    host::Pixels* dp = SurfaceOf(*dest);
    host::Pixels* sp = SurfaceOf(*source);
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
    host::Pixels* p = SurfaceOf(*dc);
    // Outside the surface nothing changes and, as under Wine, the request comes back.
    if (!p || x < 0 || y < 0 || x >= p->width || y >= RowsOf(*p)) return colour;
    p->data[static_cast<size_t>(y) * p->width + x] = SwapRedBlue(colour & 0xFFFFFF);
    Changed(*dc, y, y + 1);
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    host::Pixels* p = SurfaceOf(*dc);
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
    T().slots[index].font = CreateGdiFont(height, width, weight, faceName);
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
    GdiFont* font = dc ? T().slots[dc->font].font : nullptr;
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
    GdiFont* font = dc ? T().slots[dc->font].font : nullptr;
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
    GdiFont* font = dc ? T().slots[dc->font].font : nullptr;
    if (!font || count < 0 || (count > 0 && !string)) return FALSE;
    if (count == 0) return TRUE;
    if (!GdiFontUsable(*font)) return FALSE;
    host::Pixels* p = SurfaceOf(*dc);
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
