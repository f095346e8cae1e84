// gdi32's objects and the one table their handles are looked up in: device
// contexts, bitmaps, brushes, pens and fonts, the stock objects, and how long
// each lives (an object a DC holds is deleted when the last one lets go).
//
// The low 16 bits of a handle's value are a slot index and the next 16 a
// generation that changes whenever the slot is freed, so a stale, foreign or
// made-up value simply fails the look-up and is never dereferenced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi32/deferral.h"
#include "gdi32/gdi32.h"

namespace platform {

struct GdiFont;

namespace gdi {

// What a slot holds; Free: nothing.
enum class Kind : uint8_t { Free, Dc, Bitmap, Brush, Pen, Font };

// The largest surface a bitmap may have.
constexpr uint64_t kMaxSurfaceBytes = 64ull << 20;

// A number never given twice: the stamps of bitmaps' pixels and of fonts.
inline uint64_t NewStamp() {
    static uint64_t last = 0;
    return ++last;
}

struct Bitmap {
    host::Pixels pixels;
    bool monochrome = false;
    bool shared = false;    // the default bitmap of every new DC
    bool selected = false;  // selected into a DC (never set for the shared default)
    // New whenever the pixels change: a value no other pixels have had.
    uint64_t stamp = NewStamp();
    Runs runs;

    // Rows [firstRow, endRow) of the pixels were written.
    void Wrote(int firstRow, int endRow) {
        stamp = NewStamp();
        if (writtenFirst >= writtenEnd) {
            writtenFirst = firstRow;
            writtenEnd = endRow;
        } else {
            writtenFirst = std::min(writtenFirst, firstRow);
            writtenEnd = std::max(writtenEnd, endRow);
        }
    }
    // What only the bitmap knows of a frame on its way to the screen: the
    // rows [*first, *end) that may differ from its pixels when they had the
    // stamp `then`. False when it doesn't know: any row may.
    bool WrittenSince(uint64_t then, int* first, int* end) const {
        if (then != countedFrom) return false;
        *first = writtenFirst;
        *end = writtenEnd;
        return true;
    }
    // From here on WrittenSince answers for the pixels as they are now (a
    // window shows them), and for no stamp before.
    void CountWritesFromNow() {
        countedFrom = stamp;
        writtenFirst = writtenEnd = 0;
    }

  private:
    // The rows written since the pixels had the stamp `countedFrom`.
    uint64_t countedFrom = 0;
    int writtenFirst = 0, writtenEnd = 0;
};

// What a window DC's last copy from a bitmap was: while the window's pixels
// are left alone, the same copy again only has the rows that bitmap wrote
// since to look at, or nothing at all.
struct Shown {
    const Bitmap* from = nullptr;
    uint64_t stamp = 0;  // the bitmap's pixels as the copy read them
    int x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;

    bool SameCopy(const Shown& other) const {
        return from == other.from && x == other.x && y == other.y && width == other.width && height == other.height &&
               sourceX == other.sourceX && sourceY == other.sourceY;
    }
};

struct Dc {
    bool memory = true;
    host::Pixels* surface = nullptr;     // the selected bitmap's pixels, or the window's (null: the screen)
    ClientObserver* observer = nullptr;  // a window's: told of the rows each call changed
    uint32_t bitmap = 0, brush = 0, pen = 0, font = 0;  // slots of the selected objects
    Bitmap* bits = nullptr;                             // the selected bitmap (null for a window)
    Shown shown;                                        // a window's last copy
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
    uint64_t stamp = 0;  // the object's own, new at every Allocate
};

constexpr uint32_t kNoSlot = 0xFFFFFFFF;

struct HandleTable {
    std::vector<Slot> slots;
    uint32_t freeList = kNoSlot;
    size_t live = 0;  // non-stock objects
    bool stockReady = false;
    uint32_t whiteBrush = 0, blackBrush = 0, nullBrush = 0, whitePen = 0, blackPen = 0, systemFont = 0,
             defaultBitmap = 0;
};

// The process's one table. Never destroyed: other modules may still let go
// of their DCs while the process exits.
HandleTable& Handles();

// The DC looked up last: drawing calls come in runs on one DC (a line is a
// SetPixel per pixel), so most look-ups end here. Freeing a DC forgets it.
struct LastDc {
    HDC handle = nullptr;
    Dc* dc = nullptr;
};
extern LastDc lastDc;

inline void* HandleOf(uint32_t index) {
    const Slot& s = Handles().slots[index];
    return reinterpret_cast<void*>((static_cast<uintptr_t>(s.generation) << 16) | index);
}

// The slot of a live object of any kind, or null.
inline Slot* FindAny(const void* handle, uint32_t* indexOut = nullptr) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    uint32_t index = static_cast<uint32_t>(value & 0xFFFF);
    uintptr_t generation = value >> 16;
    HandleTable& t = Handles();
    if (index >= t.slots.size()) return nullptr;
    Slot& s = t.slots[index];
    if (s.kind == Kind::Free || s.generation != generation) return nullptr;
    if (indexOut) *indexOut = index;
    return &s;
}

// The slot of a live object of `kind`, or null.
inline Slot* Find(const void* handle, Kind kind, uint32_t* indexOut = nullptr) {
    uint32_t index;
    Slot* s = FindAny(handle, &index);
    if (!s || s->kind != kind) return nullptr;
    if (indexOut) *indexOut = index;
    return s;
}

inline Dc* FindDc(HDC handle) {
    if (handle && handle == lastDc.handle) return lastDc.dc;
    Slot* s = Find(handle, Kind::Dc);
    if (!s) return nullptr;
    lastDc = LastDc{handle, s->dc.get()};
    return lastDc.dc;
}

// Rows [firstRow, endRow) of a DC's pixels may have changed.
inline void Changed(Dc& dc, int firstRow, int endRow) {
    if (dc.memory) {
        dc.bits->Wrote(firstRow, endRow);
        return;
    }
    dc.shown = Shown{};
    if (dc.observer) dc.observer->RowsChanged(firstRow, endRow);
}

// Makes the stock objects on first use.
void EnsureStock();

// A fresh slot of `kind`, or kNoSlot when the table is full; and back to free.
uint32_t Allocate(Kind kind, bool stock);
void Release(uint32_t index);

uint32_t MakeBrush(uint32_t pixel, bool hollow, bool stock);
uint32_t MakeBitmap(int width, int height, bool monochrome, bool stock);

// One more DC holds the object in `index`.
void Hold(uint32_t index);
// A DC let go of the object in `index`; a deletion waiting for that happens now.
void LetGo(uint32_t index);

// A DC with the default objects selected; and its end, letting go of them.
uint32_t NewDc(bool memory);
void FreeDc(uint32_t index);

}  // namespace gdi
}  // namespace platform
