// gdi32's handle table and the lives of its objects (objects.h), and
// the DCs and bitmaps it makes for the rest of platform/ (gdi32.h).
#include "gdi32/objects.h"

#include "gdi32/font/font.h"

namespace platform {
namespace gdi {

namespace {
// Objects live in slots of one table: Allocate takes a slot from the free list or grows the table,
// and Release empties it and puts it back. DCs refer to their brush, pen, font and bitmap by slot
// index, and Hold and LetGo track that use, so an object marked deletePending goes only when its
// last DC lets go. The stock objects must exist before a DC is made, which is why NewDc begins
// with EnsureStock.
constexpr size_t kMaxSlots = 0x10000;

uint32_t MakePen(uint32_t pixel) {
    uint32_t index = Allocate(Kind::Pen, true);
    Handles().slots[index].colour = pixel;
    return index;
}
}  // namespace

HandleTable& Handles() {
    static HandleTable* table = new HandleTable;
    return *table;
}

LastDc lastDc;

uint32_t Allocate(Kind kind, bool stock) {
    HandleTable& t = Handles();
    uint32_t index;
    if (t.freeList != kNoSlot) {
        index = t.freeList;
        t.freeList = t.slots[index].nextFree;
    } else {
        // A handle has 16 bits for the index, so slots 0 to 0xFFFF are all it can name.
        if (t.slots.size() >= kMaxSlots) return kNoSlot;
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.kind = kind;
    s.stock = stock;
    // The generation is left alone in a reused slot, so handles to its former object still fail
    // the look-up.
    s.deletePending = false;
    s.selections = 0;
    s.colour = 0;
    s.hollow = false;
    s.stamp = NewStamp();
    if (!stock) ++t.live;
    return index;
}

void Release(uint32_t index) {
    HandleTable& t = Handles();
    Slot& s = t.slots[index];
    if (s.kind == Kind::Font && s.font) {
        // Comes before the font is destroyed, because deferred text calls carry a pointer to it.
        BeforeFreeing(s.font);
        DestroyGdiFont(s.font);
    }
    s.font = nullptr;
    if (s.bitmap) BeforeFreeing(*s.bitmap);
    s.bitmap.reset();
    // FindDc answers from lastDc without checking the generation, so an entry left here would hand
    // out a freed Dc for a stale handle.
    if (s.dc && s.dc.get() == lastDc.dc) lastDc = LastDc{};
    s.dc.reset();
    s.kind = Kind::Free;
    // After 0xFFFF the generation goes to 1, not 0: slot 0 with generation 0 would make a null
    // handle.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = t.freeList;
    t.freeList = index;
    // Has to read the stock flag before it is cleared below, or releasing a stock object would
    // lower the live count.
    if (!s.stock) --t.live;
    s.stock = false;
}

uint32_t MakeBrush(uint32_t pixel, bool hollow, bool stock) {
    uint32_t index = Allocate(Kind::Brush, stock);
    if (index == kNoSlot) return index;
    Handles().slots[index].colour = pixel;
    Handles().slots[index].hollow = hollow;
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
    Handles().slots[index].bitmap = std::move(bitmap);
    return index;
}

void EnsureStock() {
    HandleTable& t = Handles();
    if (t.stockReady) return;
    t.stockReady = true;
    t.slots.reserve(64);
    t.whiteBrush = MakeBrush(0xFFFFFF, false, true);
    t.blackBrush = MakeBrush(0x000000, false, true);
    t.nullBrush = MakeBrush(0x000000, true, true);
    t.whitePen = MakePen(0xFFFFFF);
    t.blackPen = MakePen(0x000000);
    t.defaultBitmap = MakeBitmap(1, 1, true, true);
    t.slots[t.defaultBitmap].bitmap->shared = true;
    t.systemFont = Allocate(Kind::Font, true);
    t.slots[t.systemFont].font = CreateGdiFont(16, 0, FW_NORMAL, "System");
}

void Hold(uint32_t index) { ++Handles().slots[index].selections; }

void LetGo(uint32_t index) {
    Slot& s = Handles().slots[index];
    // A bitmap other than the shared one is tracked by a flag, not a count, so one release is
    // enough to free it when deletion is pending. Brushes, pens and fonts can be in several DCs:
    // with selections at 2, the first LetGo only lowers it to 1 and the second frees.
    if (s.kind == Kind::Bitmap) {
        s.bitmap->selected = false;
        if (s.deletePending) Release(index);
        return;
    }
    if (s.selections > 0) --s.selections;
    if (s.selections == 0 && s.deletePending) Release(index);
}

uint32_t NewDc(bool memory) {
    EnsureStock();
    HandleTable& t = Handles();
    uint32_t index = Allocate(Kind::Dc, false);
    if (index == kNoSlot) return index;
    auto dc = std::make_unique<Dc>();
    dc->memory = memory;
    dc->bitmap = t.defaultBitmap;
    // A window DC keeps the default bitmap's index but has no bits, and its surface stays null
    // until CreateWindowDC sets it. The default bitmap is not held, as many DCs share it.
    dc->bits = memory ? t.slots[t.defaultBitmap].bitmap.get() : nullptr;
    dc->surface = memory ? &dc->bits->pixels : nullptr;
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
    HandleTable& t = Handles();
    Dc& dc = *t.slots[index].dc;
    // The slots are copied out first because Release destroys the Dc they are read from.
    uint32_t held[] = {dc.bitmap, dc.brush, dc.pen, dc.font};
    uint32_t bitmap = dc.bitmap;
    Release(index);
    for (uint32_t h : held) {
        if (h == bitmap && t.slots[h].stock) continue;  // the shared default bitmap keeps no owner
        LetGo(h);
    }
}

}  // namespace gdi

using namespace gdi;

HDC CreateWindowDC(host::Pixels* client, ClientObserver* observer) {
    uint32_t index = NewDc(false);
    if (index == kNoSlot) return nullptr;
    Dc& dc = *Handles().slots[index].dc;
    dc.surface = client;
    dc.observer = observer;
    return static_cast<HDC>(HandleOf(index));
}

void DestroyWindowDC(HDC handle) {
    uint32_t index;
    Slot* s = Find(handle, Kind::Dc, &index);
    // A memory DC's handle is ignored here, as is a stale one.
    if (!s || s->dc->memory) return;
    FreeDc(index);
}

HBITMAP CreateBitmapFromPixels(host::Pixels&& pixels) {
    EnsureStock();
    if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
    uint64_t count = static_cast<uint64_t>(pixels.width) * static_cast<uint64_t>(pixels.height);
    // At 4 bytes a pixel the limit is 16,777,216 pixels, so 4096 by 4096 just passes. The count is
    // 64-bit so that large sizes can't overflow before the test. Each refusal comes before the
    // move, leaving the caller's pixels untouched.
    if (count * 4 > kMaxSurfaceBytes || pixels.data.size() < count) return nullptr;
    uint32_t index = Allocate(Kind::Bitmap, false);
    if (index == kNoSlot) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    // Drops any surplus, so the data holds exactly width times height pixels.
    pixels.data.resize(count);
    bitmap->pixels = std::move(pixels);
    Handles().slots[index].bitmap = std::move(bitmap);
    return static_cast<HBITMAP>(HandleOf(index));
}

size_t LiveGdiObjects() { return Handles().live; }

}  // namespace platform
