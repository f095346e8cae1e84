// Drawing into a bitmap that can't change what it holds costs nothing.
//
// A bitmap records the calls drawn into it since its last full opaque cover
// (a Rectangle over all of it with a brush): each call's arguments, the DC
// state it used, and the version of every bitmap and the font it read. That
// is a run. Once a run is complete the next cover starts another, and while
// the pixels hold the result of the last run, the calls of the new one are
// only recorded. When something needs the pixels (GetPixel, a copy from the
// bitmap, its DC letting go of it, a write to what the run reads) the two
// runs are compared: what they share at their start and at their end draws
// the same pixels in both, and only the box of the calls between is drawn
// again, by the whole new run kept to that box. A frame that repeats the
// last one then draws nothing, and a copy of it to a window finds nothing
// changed since the last one.
//
// Where this can't be exact the bitmap just draws at once: before its first
// cover, in the first run after one, after a copy from a window (whose pixels
// have no version) until the next cover, and for a run that grows past a few
// thousand calls. A read in the middle of a run (a copy from the bitmap onto
// itself among them) brings it up to date, and the rest of that run draws at
// once. Only one bitmap defers at a time: drawing on any other first brings it
// up to date, so nothing it reads can change under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/util.h"

namespace platform {
struct GdiFont;
}

namespace platform::gdi {

struct Bitmap;

// One drawing call as a run records it.
struct Op {
    enum class Kind : uint8_t { Rectangle, Copy, Pixel, Text };
    Kind kind = Kind::Pixel;
    bool flag = false;                     // Rectangle: hollow brush; Text: opaque background
    int32_t x = 0, y = 0, x1 = 0, y1 = 0;  // Rectangle: its corners; Copy: x, y, width, height; Pixel, Text: x, y
    int32_t sx = 0, sy = 0;                // Copy: the source's origin; Text: the count of its bytes
    uint32_t c0 = 0, c1 = 0;               // Rectangle: pen, brush; Pixel: the pixel; Text: ink, background
    uint64_t read = 0;                     // Copy: the source bitmap's version; Text: the font's serial
    const void* object = nullptr;          // Copy: the source Bitmap; Text: the GdiFont
    uint32_t text = 0;                     // Text: where its bytes start in the run's text
    Clip box;                              // what it may write, inside the bitmap
};

// A bitmap's runs.
struct Recording {
    // The last complete run, and the one since the latest cover. While the
    // current run repeats the last call for call it is kept as the count of
    // calls it repeats, `matched`, and `current` is left empty.
    std::vector<Op> last, current;
    std::vector<unsigned char> lastText, currentText;
    std::vector<const void*> lastReads, reads;  // the bitmaps and fonts each run reads
    size_t matched = 0;
    bool repeating = false;  // the current run is the first `matched` calls of the last
    bool lastDrawn = false;  // the pixels hold what `last` draws
    bool recording = false;  // the current run holds every call since its cover
    bool deferring = false;  // none of the current run is drawn yet; the pixels are `last`'s
};

// Past this a run is no longer worth keeping: the bitmap draws at once.
constexpr size_t kMaxCalls = 4096;

// Whether two calls draw the same, their texts' bytes at `aText` and `bText`.
inline bool SameCall(const Op& a, const unsigned char* aText, const Op& b, const unsigned char* bText) {
    if (a.kind != b.kind || a.flag != b.flag || a.x != b.x || a.y != b.y || a.x1 != b.x1 || a.y1 != b.y1 ||
        a.sx != b.sx || a.sy != b.sy || a.c0 != b.c0 || a.c1 != b.c1 || a.read != b.read)
        return false;
    return a.kind != Op::Kind::Text || std::memcmp(aText + a.text, bText + b.text, static_cast<size_t>(a.sy)) == 0;
}

// The quick ways in of the calls a frame makes most, SetPixel (a call per
// pixel of a line) and BitBlt: true if the call repeats the last run's next
// one while nothing is drawn, so that it only counts (a copy: from the same
// source, its pixels as they are now); or, for a pixel inside the surface,
// if it is recorded after the run has differed from the last.
inline bool Repeats(Recording& r, int x, int y, uint32_t pixel) {
    if (!r.deferring || !r.repeating) return false;
    const auto next = r.last.begin() + static_cast<std::ptrdiff_t>(r.matched);
    if (next >= r.last.end() || next->kind != Op::Kind::Pixel || next->x != x || next->y != y || next->c0 != pixel)
        return false;
    ++r.matched;
    return true;
}
inline bool RepeatsCopy(Recording& r, int x, int y, int width, int height, int sourceX, int sourceY, const void* source,
                        uint64_t version) {
    if (!r.deferring || !r.repeating) return false;
    const auto next = r.last.begin() + static_cast<std::ptrdiff_t>(r.matched);
    if (next >= r.last.end() || next->kind != Op::Kind::Copy || next->x != x || next->y != y || next->x1 != width ||
        next->y1 != height || next->sx != sourceX || next->sy != sourceY || next->object != source ||
        next->read != version)
        return false;
    ++r.matched;
    return true;
}
inline bool Records(Recording& r, int x, int y, uint32_t pixel) {
    if (!r.deferring || r.repeating || r.current.size() >= kMaxCalls) return false;
    Op& op = r.current.emplace_back();
    op.kind = Op::Kind::Pixel;
    op.x = x, op.y = y, op.c0 = pixel;
    op.box = Clip{x, y, x + 1, y + 1};
    return true;
}

// Before a drawing call draws into `target`: true if it was recorded and is
// not to be drawn now. Text calls pass their bytes. Whatever the answer, no
// other bitmap is deferring afterwards, so what is drawn here at once can't
// be what another's deferred calls read.
bool Defer(Bitmap& target, Op op, const unsigned char* text = nullptr);
// Before the pixels of `b` are read: they are brought up to date.
void BringUpToDate(Bitmap& b);
// Before `b` or `font` is freed: a run that reads it is brought up to date.
void Forget(Bitmap& b);
void Forget(const GdiFont* font);

}  // namespace platform::gdi
