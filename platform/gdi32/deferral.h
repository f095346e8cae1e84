// Drawing into a bitmap that can't change what it holds costs nothing.
//
// A bitmap keeps the calls drawn into it since its last full opaque cover
// (a Rectangle over all of it with a brush): each call's arguments, the DC
// state it used, and the stamp of every bitmap and the font it read. That is
// a run. Once a run is complete the next cover starts another, and while the
// pixels hold the result of the last run, the calls of the new one are only
// kept, not drawn: the run is held. When something needs the pixels
// (GetPixel, a copy from the bitmap, its DC letting go of it, a write to what
// the run reads) the two runs are compared: what they share at their start
// and at their end draws the same pixels in both, and only the box of the
// calls between is drawn again, by the whole new run kept to that box. A
// frame that repeats the last one then draws nothing, and a copy of it to a
// window finds nothing written since the last one.
//
// Where this can't be exact the bitmap just draws at once: before its first
// cover, in the first run after one, after a copy from a window (whose pixels
// have no stamp) until the next cover, and for a run that grows past a few
// thousand calls. A read in the middle of a run (a copy from the bitmap onto
// itself among them) brings it up to date, and the rest of that run draws at
// once. Only one bitmap holds a run at a time: drawing on any other first
// brings it up to date, so nothing it reads can change under it.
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

// One drawing call as a run keeps it, a record for each kind.
struct RectangleCall {
    int32_t left, top, right, bottom;  // in order; right and bottom exclusive
    uint32_t pen, brush;
    bool hollow;
};
struct CopyCall {
    int32_t x, y, width, height, sourceX, sourceY;
    const Bitmap* source;
    uint64_t sourceStamp;  // the source's pixels as the call read them
};
struct PixelCall {
    int32_t x, y;
    uint32_t pixel;
};
struct TextCall {
    int32_t x, y;
    uint32_t ink, paper;
    bool opaque;
    GdiFont* font;
    uint64_t fontStamp;
    uint32_t start, count;  // its bytes: where they start in the run's text (0 for a call not kept yet), how many
};
struct Call {
    enum class Kind : uint8_t { Rectangle, Copy, Pixel, Text };
    Kind kind;
    union {
        RectangleCall rectangle;
        CopyCall copy;
        PixelCall pixel;
        TextCall text;
    };
    Clip box;  // what it may write, inside the bitmap

    explicit Call(const RectangleCall& c) : kind(Kind::Rectangle), rectangle(c) {}
    explicit Call(const CopyCall& c) : kind(Kind::Copy), copy(c) {}
    // SetPixel makes one only for a pixel inside the surface: its box is that pixel.
    explicit Call(const PixelCall& c) : kind(Kind::Pixel), pixel(c), box{c.x, c.y, c.x + 1, c.y + 1} {}
    explicit Call(const TextCall& c) : kind(Kind::Text), text(c) {}
    explicit Call(Kind k) : kind(k) {}  // its record and box still to be written
};

// Whether two calls of a kind draw the same (texts: their bytes at `pText`
// and `qText`). No two fields side by side are compared one after the other:
// GCC makes those one wide comparison, and where one call is a record just
// made of a call's arguments, that takes it through memory.
inline bool Same(const RectangleCall& p, const RectangleCall& q) {
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom && p.pen == q.pen &&
           p.brush == q.brush && p.hollow == q.hollow;
}
inline bool Same(const CopyCall& p, const CopyCall& q) {
    return p.x == q.x && p.width == q.width && p.sourceX == q.sourceX && p.y == q.y && p.height == q.height &&
           p.sourceY == q.sourceY && p.source == q.source && p.sourceStamp == q.sourceStamp;
}
inline bool Same(const PixelCall& p, const PixelCall& q) { return p.x == q.x && p.pixel == q.pixel && p.y == q.y; }
inline bool Same(const TextCall& p, const unsigned char* pText, const TextCall& q, const unsigned char* qText) {
    return p.x == q.x && p.y == q.y && p.ink == q.ink && p.paper == q.paper && p.opaque == q.opaque &&
           p.font == q.font && p.fontStamp == q.fontStamp && p.count == q.count &&
           std::memcmp(pText + p.start, qText + q.start, p.count) == 0;
}

// Whether a kept call draws the same as another call, given whole or as its
// kind's record (SetPixel's and BitBlt's quick way in), the texts' bytes at
// `aText` and `bText`. Always inline: where the kind of one is known, only
// its case is left.
[[gnu::always_inline]] inline bool Same(const Call& a, const unsigned char* aText, const Call& b,
                                        const unsigned char* bText) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Call::Kind::Rectangle: return Same(a.rectangle, b.rectangle);
        case Call::Kind::Copy: return Same(a.copy, b.copy);
        case Call::Kind::Pixel: return Same(a.pixel, b.pixel);
        case Call::Kind::Text: return Same(a.text, aText, b.text, bText);
    }
    return false;
}
inline bool Same(const Call& a, const unsigned char*, const CopyCall& b, const unsigned char*) {
    return a.kind == Call::Kind::Copy && Same(a.copy, b);
}
inline bool Same(const Call& a, const unsigned char*, const PixelCall& b, const unsigned char*) {
    return a.kind == Call::Kind::Pixel && Same(a.pixel, b);
}

// What a bitmap's pixels hold and how its current run is kept. These are
// the states and the only ways between them:
//
//   AtOnce       no run is kept and every call draws at once: at the start,
//                and after giving up.
//   Drawn        the pixels are what the current run draws: its calls draw
//                as they come and are kept in `current`.
//   DrawnRepeat  as Drawn, but the current run is so far the last run's first
//                `matched` calls, and kept only as that count.
//   Held         the pixels are still what the last run drew: the current
//                run's calls are kept in `current`, not drawn.
//   HeldRepeat   as Held, but the current run is so far the last run's first
//                `matched` calls, and kept only as that count.
//
//   a cover      AtOnce -> Drawn, its run empty;
//                Drawn, DrawnRepeat -> HeldRepeat: the run it ends, drawn,
//                becomes the last;
//                Held, HeldRepeat -> HeldRepeat: the run it ends is dropped,
//                as the cover draws over all it would have drawn.
//   a call       DrawnRepeat, HeldRepeat stay as they are while it repeats
//                the last run's next call; one that doesn't turns them into
//                Drawn and Held, the calls so far copied into `current`.
//   a read       Held -> Drawn, HeldRepeat -> DrawnRepeat: the box where the
//                two runs differ is drawn (brought up to date). Reads are
//                GetPixel, a copy from the bitmap, and what could change
//                what the run reads: drawing on another bitmap, freeing a
//                bitmap or font it reads, switching the deferral off.
//   giving up    any -> AtOnce, a held run brought up to date first: on a
//                copy from a window, a run past kMaxCalls calls or
//                kMaxTextBytes of text, drawing with the deferral switched
//                off, and always for the shared default bitmap.
//
// A run's cover is its first call and no other (the same Rectangle on the
// same bitmap is a cover every time or never), and one bitmap at most is
// Held or HeldRepeat at a time.
enum class RunState : uint8_t { AtOnce, Drawn, DrawnRepeat, Held, HeldRepeat };

inline bool IsHeld(RunState s) { return s == RunState::Held || s == RunState::HeldRepeat; }
inline bool IsRepeat(RunState s) { return s == RunState::DrawnRepeat || s == RunState::HeldRepeat; }

// Past this a run is no longer worth keeping: the bitmap draws at once.
constexpr size_t kMaxCalls = 4096;
constexpr size_t kMaxTextBytes = 64 * 1024;

// A bitmap's runs.
struct Runs {
    RunState state = RunState::AtOnce;
    // The last complete run, and the one since the latest cover (empty in
    // the Repeat states, where it is the last one's first `matched` calls).
    std::vector<Call> last, current;
    std::vector<unsigned char> lastText, currentText;
    std::vector<const void*> lastReads, reads;  // the bitmaps and fonts each run reads
    size_t matched = 0;

    size_t Calls() const { return IsRepeat(state) ? matched : current.size(); }
    bool Full() const { return Calls() >= kMaxCalls; }
};

// In a Repeat state: true if `call` (a Call, or a kind's record) is the
// last run's next call, now counted. The one test of a repeat, Defer's and
// its quick way in's.
template <class Given>
[[gnu::always_inline]] inline bool CountRepeat(Runs& r, const Given& call, const unsigned char* text) {
    const auto next = r.last.begin() + static_cast<std::ptrdiff_t>(r.matched);
    if (next >= r.last.end() || !Same(*next, r.lastText.data(), call, text)) return false;
    ++r.matched;
    return true;
}

// Before a drawing call draws into `target`: true if it is held, not to be
// drawn now. Text calls pass their bytes. Whatever the answer, no other
// bitmap holds a run afterwards, so what is drawn here at once can't be what
// another's held calls read.
bool Defer(Bitmap& target, const Call& call, const unsigned char* text = nullptr);

// Defer's quick ways in, for the calls a frame makes most, SetPixel (a call
// per pixel of a line) and BitBlt, which pass their record: true if the call
// is held here, false to leave it all to Defer. They take only what Defer
// would do the same way in a run already held (so no other bitmap holds one
// and the deferral is on) by a call that is no cover (a cover only ever
// starts a run): a call that repeats the last run's next one is only
// counted, and a pixel after the run differed is kept.
template <class Record>
[[gnu::always_inline]] inline bool HoldRepeatQuickly(Runs& r, const Record& call) {
    return r.state == RunState::HeldRepeat && CountRepeat(r, call, nullptr);
}
// A pixel inside the surface (one the last run kept is).
inline bool HoldPixelQuickly(Runs& r, const PixelCall& call) {
    if (r.state == RunState::HeldRepeat) return CountRepeat(r, call, nullptr);
    if (r.state != RunState::Held || r.Full()) return false;
    // Made in place field by field: a Call made whole first would go through
    // memory, which costs a pixel of a line more than the rest of its way.
    Call& kept = r.current.emplace_back(Call::Kind::Pixel);
    kept.pixel = call;
    kept.box = Clip{call.x, call.y, call.x + 1, call.y + 1};
    return true;
}

// Before the pixels of `b` are read: a held run is drawn.
void BringUpToDate(Bitmap& b);
// Before `b` or `font` is freed: a held run that reads it is brought up to
// date, and one held by `b` itself is forgotten.
void BeforeFreeing(Bitmap& b);
void BeforeFreeing(const GdiFont* font);

}  // namespace platform::gdi
