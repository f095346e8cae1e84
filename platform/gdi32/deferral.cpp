// Deferred drawing: a bitmap's runs and how a held one is brought up to date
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

bool enabled = true;
// The one bitmap whose run is held (Held or HeldRepeat), if any.
Bitmap* held = nullptr;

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

bool Overlap(const Clip& a, const Clip& b) {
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

// What a call may write on a surface whose whole is `whole`, its text's bytes at `text`.
Clip BoxOf(const Call& call, const unsigned char* text, const Clip& whole) {
    switch (call.kind) {
        case Call::Kind::Rectangle: {
            const RectangleCall& c = call.rectangle;
            return Inside(whole, c.left, c.top, c.right, c.bottom);
        }
        case Call::Kind::Copy: {
            const CopyCall& c = call.copy;
            return Inside(whole, c.x, c.y, int64_t(c.x) + c.width, int64_t(c.y) + c.height);
        }
        case Call::Kind::Pixel: {
            const PixelCall& c = call.pixel;
            return Inside(whole, c.x, c.y, int64_t(c.x) + 1, int64_t(c.y) + 1);
        }
        case Call::Kind::Text: {
            const TextCall& c = call.text;
            const unsigned char* bytes = text + c.start;
            const int count = static_cast<int>(c.count);
            Clip box = TextRunInk(*c.font, whole, c.x, c.y, bytes, count);
            if (c.opaque)
                Grow(box, Inside(whole, c.x, c.y, c.x + TextRunWidth(*c.font, bytes, count),
                                 int64_t(c.y) + GdiFontHeight(*c.font)));
            return box;
        }
    }
    return Clip{};
}

// Draws one kept call on `p`, inside `clip`.
void Draw(host::Pixels& p, const Clip& clip, const Call& call, const unsigned char* text) {
    switch (call.kind) {
        case Call::Kind::Rectangle: {
            const RectangleCall& c = call.rectangle;
            PaintRectangle(p, clip, c.left, c.top, c.right, c.bottom, c.pen, c.brush, c.hollow);
            break;
        }
        case Call::Kind::Copy: {
            const CopyCall& c = call.copy;
            const host::Pixels& from = c.source->pixels;
            const Block block = ClipBlock(clip, c.x, c.y, c.width, c.height, from, c.sourceX, c.sourceY);
            if (block.rows > 0) CopyBlock(p, from, block);
            break;
        }
        case Call::Kind::Pixel: {
            const PixelCall& c = call.pixel;
            if (c.x >= clip.x0 && c.x < clip.x1 && c.y >= clip.y0 && c.y < clip.y1)
                p.data[static_cast<size_t>(c.y) * p.width + c.x] = c.pixel;
            break;
        }
        case Call::Kind::Text: {
            const TextCall& c = call.text;
            PaintText(*c.font, p, clip, c.x, c.y, text + c.start, static_cast<int>(c.count), c.opaque, c.paper, c.ink);
        }
    }
}

// Held -> Drawn, HeldRepeat -> DrawnRepeat: makes the pixels of `b` what
// its current run draws. The calls the two runs share at their start and at
// their end draw the same pixels in both, so only the box of the calls
// between can differ; the whole current run is drawn again inside that box,
// from its cover on.
void DrawHeld(Bitmap& b) {
    Runs& r = b.runs;
    const bool repeat = r.state == RunState::HeldRepeat;
    r.state = repeat ? RunState::DrawnRepeat : RunState::Drawn;
    if (held == &b) held = nullptr;
    const std::vector<Call>& was = r.last;
    const Call* now = repeat ? r.last.data() : r.current.data();
    const unsigned char *wasText = r.lastText.data(), *nowText = repeat ? wasText : r.currentText.data();
    const size_t calls = r.Calls();
    size_t start = 0, wasEnd = was.size(), nowEnd = calls;
    if (repeat) {
        start = r.matched;
        if (start == wasEnd) return;  // the last run again, to the end
    }
    while (start < wasEnd && start < nowEnd && Same(was[start], wasText, now[start], nowText)) ++start;
    while (wasEnd > start && nowEnd > start && Same(was[wasEnd - 1], wasText, now[nowEnd - 1], nowText)) {
        --wasEnd;
        --nowEnd;
    }
    Clip box{};
    for (size_t i = start; i < wasEnd; ++i) Grow(box, was[i].box);
    for (size_t i = start; i < nowEnd; ++i) Grow(box, now[i].box);
    if (box.Empty()) return;
    for (size_t i = 0; i < calls; ++i)
        if (Overlap(now[i].box, box)) Draw(b.pixels, box, now[i], nowText);
    b.Wrote(box.y0, box.y1);
}

// Any state -> AtOnce.
void GiveUp(Bitmap& b) {
    if (IsHeld(b.runs.state)) DrawHeld(b);
    b.runs.state = RunState::AtOnce;
}

bool HeldRunReads(const Bitmap& b, const void* object) {
    // In a Repeat state, the last run's reads hold the current run's.
    const std::vector<const void*>& reads = IsRepeat(b.runs.state) ? b.runs.lastReads : b.runs.reads;
    return std::find(reads.begin(), reads.end(), object) != reads.end();
}

const void* ObjectRead(const Call& call) {
    switch (call.kind) {
        case Call::Kind::Copy: return call.copy.source;
        case Call::Kind::Text: return call.text.font;
        default: return nullptr;
    }
}

// Adds a call to the current run, `text` pointing at its bytes.
void Keep(Runs& r, Call call, const unsigned char* text) {
    if (call.kind == Call::Kind::Text) {
        const unsigned char* bytes = text + call.text.start;
        call.text.start = static_cast<uint32_t>(r.currentText.size());
        r.currentText.insert(r.currentText.end(), bytes, bytes + call.text.count);
    }
    const void* object = ObjectRead(call);
    if (object && std::find(r.reads.begin(), r.reads.end(), object) == r.reads.end()) r.reads.push_back(object);
    r.current.push_back(call);
}

bool IsCover(const Call& call, const Clip& whole) {
    if (call.kind != Call::Kind::Rectangle) return false;
    const RectangleCall& c = call.rectangle;
    return !c.hollow && c.left <= 0 && c.top <= 0 && c.right >= whole.x1 && c.bottom >= whole.y1 &&
           (int64_t(c.right) - c.left > 1 || int64_t(c.bottom) - c.top > 1);
}

// A cover ends the current run and starts the next.
void StartRun(Runs& r) {
    switch (r.state) {
        case RunState::AtOnce: r.state = RunState::Drawn; break;
        case RunState::DrawnRepeat:  // all drawn: it becomes the last, whose text and reads hold all it needs
            r.last.erase(r.last.begin() + static_cast<std::ptrdiff_t>(r.matched), r.last.end());
            r.state = RunState::HeldRepeat;
            break;
        case RunState::Drawn:  // all drawn: it becomes the last
            std::swap(r.last, r.current);
            std::swap(r.lastText, r.currentText);
            std::swap(r.lastReads, r.reads);
            r.state = RunState::HeldRepeat;
            break;
        case RunState::Held:
        case RunState::HeldRepeat: r.state = RunState::HeldRepeat; break;  // dropped: the cover draws over it
    }
    r.current.clear();
    r.currentText.clear();
    r.reads.clear();
    r.matched = 0;
}

}  // namespace

bool Defer(Bitmap& target, const Call& call, const unsigned char* text) {
    Runs& r = target.runs;
    if (held && held != &target) DrawHeld(*held);  // it may read what this draws on
    if (!enabled || target.shared) {
        if (r.state != RunState::AtOnce) GiveUp(target);
        return false;
    }
    const Clip whole = WholeOf(target.pixels);
    if (IsCover(call, whole)) {
        StartRun(r);
    } else if (r.state == RunState::AtOnce) {
        return false;
    } else if ((call.kind == Call::Kind::Copy && !call.copy.source) ||  // a window's pixels have no stamp
               (call.kind == Call::Kind::Text && r.currentText.size() + call.text.count > kMaxTextBytes) || r.Full()) {
        GiveUp(target);
        return false;
    }
    if (IsRepeat(r.state)) {
        if (CountRepeat(r, call, text)) {
            if (r.state != RunState::HeldRepeat) return false;
            held = &target;
            return true;
        }
        // The first call that differs: from here on the run is kept call by call.
        r.current.clear();
        for (size_t i = 0; i < r.matched; ++i) Keep(r, r.last[i], r.lastText.data());
        r.state = r.state == RunState::HeldRepeat ? RunState::Held : RunState::Drawn;
    }
    Call kept = call;
    kept.box = BoxOf(call, text, whole);
    Keep(r, kept, text);
    if (r.state != RunState::Held) return false;
    held = &target;
    return true;
}

void BringUpToDate(Bitmap& b) {
    if (IsHeld(b.runs.state)) DrawHeld(b);
}

void BeforeFreeing(Bitmap& b) {
    if (held == &b)
        held = nullptr;  // nobody can look at it any more
    else if (held && HeldRunReads(*held, &b))
        DrawHeld(*held);
}

void BeforeFreeing(const GdiFont* font) {
    if (held && HeldRunReads(*held, font)) DrawHeld(*held);
}

}  // namespace platform::gdi

void platform::DeferDrawing(bool on) {
    using namespace platform::gdi;
    if (held) DrawHeld(*held);
    enabled = on;
}
