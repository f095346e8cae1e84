// Deferred drawing: a bitmap's runs and how a new one is brought up to date
// against the last (deferral.h).
#include "gdi32/deferral.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi32/font/font.h"
#include "gdi32/objects.h"
#include "gdi32/pixels.h"

namespace platform::gdi {
namespace {

constexpr size_t kMaxTextBytes = 64 * 1024;

bool enabled = true;
// The one bitmap whose current run is not drawn yet, if any.
Bitmap* pending = nullptr;

void Grow(Clip& box, const Clip& by) {
    if (by.Empty()) return;
    if (box.Empty()) {
        box = by;
        return;
    }
    box.x0 = std::min(box.x0, by.x0);
    box.y0 = std::min(box.y0, by.y0);
    box.x1 = std::max(box.x1, by.x1);
    box.y1 = std::max(box.y1, by.y1);
}

bool Meet(const Clip& a, const Clip& b) {
    return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

// [x0, x1) x [y0, y1) inside `whole`.
Clip Inside(const Clip& whole, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Clip c{static_cast<int>(std::clamp<int64_t>(x0, whole.x0, whole.x1)),
           static_cast<int>(std::clamp<int64_t>(y0, whole.y0, whole.y1)),
           static_cast<int>(std::clamp<int64_t>(x1, whole.x0, whole.x1)),
           static_cast<int>(std::clamp<int64_t>(y1, whole.y0, whole.y1))};
    return c.Empty() ? Clip{} : c;
}

GdiFont& FontOf(const Op& op) { return *static_cast<GdiFont*>(const_cast<void*>(op.object)); }

// What a call may write on a surface whose whole is `whole`.
Clip BoxOf(const Op& op, const unsigned char* text, const Clip& whole) {
    switch (op.kind) {
        case Op::Kind::Rectangle: return Inside(whole, op.x, op.y, op.x1, op.y1);
        case Op::Kind::Copy: return Inside(whole, op.x, op.y, int64_t(op.x) + op.x1, int64_t(op.y) + op.y1);
        case Op::Kind::Pixel: return Inside(whole, op.x, op.y, int64_t(op.x) + 1, int64_t(op.y) + 1);
        case Op::Kind::Text: {
            Clip box = TextRunInk(FontOf(op), whole, op.x, op.y, text, op.sy);
            if (op.flag)
                Grow(box, Inside(whole, op.x, op.y, op.x + TextRunWidth(FontOf(op), text, op.sy),
                                 int64_t(op.y) + GdiFontHeight(FontOf(op))));
            return box;
        }
    }
    return Clip{};
}

// Draws one recorded call on `p`, inside `clip`.
void Draw(host::Pixels& p, const Clip& clip, const Op& op, const unsigned char* text) {
    switch (op.kind) {
        case Op::Kind::Rectangle: PaintRectangle(p, clip, op.x, op.y, op.x1, op.y1, op.c0, op.c1, op.flag); break;
        case Op::Kind::Copy: {
            const host::Pixels& from = static_cast<const Bitmap*>(op.object)->pixels;
            const Block block = ClipBlock(clip, op.x, op.y, op.x1, op.y1, from, op.sx, op.sy);
            if (block.rows > 0) CopyBlock(p, from, block);
            break;
        }
        case Op::Kind::Pixel:
            if (op.x >= clip.x0 && op.x < clip.x1 && op.y >= clip.y0 && op.y < clip.y1)
                p.data[static_cast<size_t>(op.y) * p.width + op.x] = op.c0;
            break;
        case Op::Kind::Text: PaintText(FontOf(op), p, clip, op.x, op.y, text + op.text, op.sy, op.flag, op.c1, op.c0);
    }
}

// Makes the pixels of `b` what its current run draws. The calls the two runs
// share at their start and at their end draw the same pixels in both, so
// only the box of the calls between can differ; the whole current run is
// drawn again inside that box, from its cover on.
void Catch(Bitmap& b) {
    Recording& r = b.recording;
    r.deferring = false;
    r.lastDrawn = false;  // from here on the pixels are the current run's
    if (pending == &b) pending = nullptr;
    const std::vector<Op>& was = r.last;
    const Op* now = r.repeating ? r.last.data() : r.current.data();
    const unsigned char *wasText = r.lastText.data(), *nowText = r.repeating ? wasText : r.currentText.data();
    size_t start = 0, wasEnd = was.size(), nowEnd = r.repeating ? r.matched : r.current.size();
    if (r.repeating) {
        start = r.matched;
        if (start == wasEnd) return;  // the last run again, to the end
    }
    while (start < wasEnd && start < nowEnd && SameCall(was[start], wasText, now[start], nowText)) ++start;
    while (wasEnd > start && nowEnd > start && SameCall(was[wasEnd - 1], wasText, now[nowEnd - 1], nowText)) {
        --wasEnd;
        --nowEnd;
    }
    Clip box{};
    for (size_t i = start; i < wasEnd; ++i) Grow(box, was[i].box);
    for (size_t i = start; i < nowEnd; ++i) Grow(box, now[i].box);
    if (box.Empty()) return;
    for (size_t i = 0; i < (r.repeating ? r.matched : r.current.size()); ++i)
        if (Meet(now[i].box, box)) Draw(b.pixels, box, now[i], nowText);
    b.Changed(box.y0, box.y1);
}

void GiveUp(Bitmap& b) {
    if (b.recording.deferring) Catch(b);
    b.recording.recording = false;
    b.recording.lastDrawn = false;
}

bool Reads(const Bitmap& b, const void* object) {
    // While repeating, the last run's reads hold the current run's.
    const std::vector<const void*>& reads = b.recording.repeating ? b.recording.lastReads : b.recording.reads;
    return std::find(reads.begin(), reads.end(), object) != reads.end();
}

// Adds a call to the current run, `text` pointing at its own bytes.
void Keep(Recording& r, Op op, const unsigned char* text) {
    if (op.kind == Op::Kind::Text) {
        op.text = static_cast<uint32_t>(r.currentText.size());
        r.currentText.insert(r.currentText.end(), text, text + op.sy);
    }
    if (op.object && std::find(r.reads.begin(), r.reads.end(), op.object) == r.reads.end())
        r.reads.push_back(op.object);
    r.current.push_back(op);
}

bool IsCover(const Op& op, const Clip& whole) {
    return op.kind == Op::Kind::Rectangle && !op.flag && op.x <= 0 && op.y <= 0 && op.x1 >= whole.x1 &&
           op.y1 >= whole.y1 && (int64_t(op.x1) - op.x > 1 || int64_t(op.y1) - op.y > 1);
}

}  // namespace

bool Defer(Bitmap& target, Op op, const unsigned char* text) {
    Recording& r = target.recording;
    if (pending && pending != &target) Catch(*pending);  // it may read what this draws on
    if (!enabled || target.shared) {
        if (r.recording) GiveUp(target);
        return false;
    }
    const Clip whole = WholeOf(target.pixels);
    if (IsCover(op, whole)) {
        if (r.recording && !r.deferring) {  // the run that ends here is drawn: it becomes the last
            if (r.repeating) {
                r.last.resize(r.matched);  // its text and reads still hold all it needs
            } else {
                std::swap(r.last, r.current);
                std::swap(r.lastText, r.currentText);
                std::swap(r.lastReads, r.reads);
            }
            r.lastDrawn = true;
        }
        r.current.clear();
        r.currentText.clear();
        r.reads.clear();
        r.matched = 0;
        r.repeating = true;
        r.recording = true;
        r.deferring = r.lastDrawn;
    } else if (!r.recording) {
        return false;
    } else if ((op.kind == Op::Kind::Copy && !op.object) ||
               (op.kind == Op::Kind::Text && r.currentText.size() + op.sy > kMaxTextBytes) ||
               (r.repeating ? r.matched : r.current.size()) >= kMaxCalls) {
        GiveUp(target);
        return false;
    }
    if (r.repeating) {
        if (r.matched < r.last.size() && SameCall(r.last[r.matched], r.lastText.data(), op, text)) {
            ++r.matched;
            if (!r.deferring) return false;
            pending = &target;
            return true;
        }
        // The first call that differs: from here on the run is kept call by call.
        r.current.clear();
        for (size_t i = 0; i < r.matched; ++i) Keep(r, r.last[i], r.lastText.data() + r.last[i].text);
        r.repeating = false;
    }
    op.box = BoxOf(op, text, whole);
    Keep(r, op, text);
    if (!r.deferring) return false;
    pending = &target;
    return true;
}

void BringUpToDate(Bitmap& b) {
    if (b.recording.deferring) Catch(b);
}

void Forget(Bitmap& b) {
    if (pending == &b)
        pending = nullptr;  // nobody can look at it any more
    else if (pending && Reads(*pending, &b))
        Catch(*pending);
}

void Forget(const GdiFont* font) {
    if (pending && Reads(*pending, font)) Catch(*pending);
}

}  // namespace platform::gdi

void platform::DeferDrawing(bool on) {
    using namespace platform::gdi;
    if (pending) Catch(*pending);
    enabled = on;
}
