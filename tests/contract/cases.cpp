// The rows of the host contract (contract.h): each a promise of host.h and
// the case that holds a host to it, through host.h alone. The times are
// limits for what must happen, never speed: a wait that should end at an
// input that comes 150 ms in is given seconds, and fails only if it lasts
// nearly all of them.
#include <cstdio>
#include <string>
#include <vector>

#include "contract.h"
#include "platform.h"

namespace contract {
namespace {

// Holds a host to its promises one at a time: a case asks the driver for outside input through
// Outside, then measures what the host's events, waits, screen or clock do, and returns a Result.
// The cases aren't independent. The first makes the window the others use, the next fills the
// shared client picture, and two more build on that picture, so they have to run in table order.
// Before a timed wait the leftovers of earlier cases are drained, since a stale event or button
// change would end the wait early. Input the driver can't supply makes a case not applicable
// rather than failed.
constexpr const char* kCaption = "Contract";
// The one window, small enough to be told apart from the screen around it.
constexpr int kX = 100, kY = 100, kW = 100, kH = 100;
// A press in it, in client pixels.
constexpr int kPressX = 30, kPressY = 40;
// What two readings of the clock may differ by from the time they bound:
// hosts count in whole milliseconds from a clock of their own.
constexpr uint32_t kEarly = 2;
// A wait that ends for an input must end this long before its limit.
constexpr uint32_t kLimit = 4000, kEndedBy = 3000;
// What a wait that lasts its limit may run over by on a busy machine.
constexpr uint32_t kLate = 1500;

// 0 until StartsBlack makes the window. Later rows present to it and compare event windows with
// it, and nothing here destroys it between rows.
int window = 0;
// The client last presented: a host may keep it rather than copy it.
host::Pixels frame;

Result Pass(std::string detail = "") { return Result{Outcome::Pass, std::move(detail)}; }
Result Fail(std::string detail) { return Result{Outcome::Fail, std::move(detail)}; }
Result NotApplicable(std::string why) { return Result{Outcome::NotApplicable, std::move(why)}; }

// The names are found by position, so their order has to follow host::EventKind, and the bound 6
// has to grow with the array. A value outside it gives "(no kind)" instead of reading past the
// end.
const char* KindName(host::EventKind kind) {
    static const char* const names[] = {"MouseMove", "ButtonDown", "ButtonUp", "KeyDown", "KeyUp", "Close"};
    const int i = static_cast<int>(kind);
    return i >= 0 && i < 6 ? names[i] : "(no kind)";
}

std::string Ms(uint32_t ms) { return std::to_string(ms) + " ms"; }

// Unsigned subtraction keeps this right across the 32-bit wrap: from 0xFFFFFFF0 to 0x10 it gives
// 32. It holds for spans shorter than the full 32-bit range.
uint32_t Since(uint32_t start) { return host::Milliseconds() - start; }

// Takes the events the host has for `ms`, letting it take in what comes meanwhile.
std::vector<host::Event> Gather(uint32_t ms) {
    std::vector<host::Event> taken;
    const uint32_t start = host::Milliseconds();
    for (;;) {
        host::Event e;
        while (host::PollEvent(&e)) taken.push_back(e);
        // The time is checked after the queue is emptied, so Gather(0) still takes what is queued
        // and returns without sleeping. Longer calls may overrun by about one 10 ms sleep.
        if (Since(start) >= ms) return taken;
        host::Sleep(10);
    }
}

// Takes events until one of `kind` comes, at most `ms`.
bool TakeUntil(host::EventKind kind, uint32_t ms, host::Event* found) {
    const uint32_t start = host::Milliseconds();
    for (;;) {
        host::Event e;
        // Events of other kinds that come first are dropped, while those behind the match stay
        // queued for the caller. When the time runs out, *found is left as it was.
        while (host::PollEvent(&e))
            if (e.kind == kind) {
                *found = e;
                return true;
            }
        if (Since(start) >= ms) return false;
        host::Sleep(10);
    }
}

// Nothing left to take: what the last row did has come in and gone, and a
// wait has seen it (a wait ends for what happened since the last one).
void Quiet() {
    Gather(200);
    // A wait without a limit to sit out: it uses up a Wake() or button change still pending, which
    // polling alone needn't clear. The Gather before it lets latecomers in, and the one after
    // takes whatever arrived during the wait.
    host::WaitEvent(0);
    Gather(0);
}

host::Pixels Filled(uint32_t colour) {
    host::Pixels p;
    p.width = kW;
    p.height = kH;
    p.data.assign(static_cast<size_t>(kW) * kH, colour);
    return p;
}

// A picture no two rows of which are alike, none of it black.
host::Pixels Picture() {
    host::Pixels p = Filled(0);
    // Red is twice x and green twice y, so a shifted or swapped pixel shows up: (30, 40) is
    // 0x3C5040. The fixed blue keeps (0, 0) from being black. Doubling fits a byte only while kW
    // and kH are at most 128.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.data[static_cast<size_t>(y) * kW + x] = (uint32_t(x * 2) << 16) | (uint32_t(y * 2) << 8) | 0x40;
    return p;
}

// "" when the screen shows `want`, else where it first doesn't.
std::string Differs(const host::Pixels& seen, const host::Pixels& want) {
    // Sizes come first because the loops below run over the wanted size and would index past a
    // smaller seen picture.
    if (seen.width != want.width || seen.height != want.height)
        return "the screen shows " + std::to_string(seen.width) + "x" + std::to_string(seen.height) + ", not " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const size_t i = static_cast<size_t>(y) * want.width + x;
            // The whole 32-bit values are compared, so the byte above the colour must be zero on
            // both sides. The pictures made here and six hex digits read back both satisfy that.
            if (seen.data[i] != want.data[i]) {
                char text[96];
                std::snprintf(text, sizeof text, "at (%d, %d) the screen shows %06X, not %06X", x, y,
                              static_cast<unsigned>(seen.data[i]), static_cast<unsigned>(want.data[i]));
                return text;
            }
        }
    return "";
}

// Whether the screen shows `want`: a result when it can't be looked at or doesn't.
bool Shows(Outside& outside, const host::Pixels& want, const char* when, Result* result) {
    Gather(50);  // the host may put its frames up as it takes its events
    host::Pixels seen;
    std::string why;
    // Look hands on the driver's answer with its prefix, so "n.a. WHY" becomes not applicable with
    // just WHY. Any other refusal, such as "missing WHY" or a malformed picture, counts as a
    // failure of the host.
    if (!outside.Look(kCaption, &seen, &why)) {
        *result = why.rfind("n.a.", 0) == 0 ? NotApplicable(why.substr(5)) : Fail(std::string(when) + ": " + why);
        return false;
    }
    const std::string differs = Differs(seen, want);
    if (differs.empty()) return true;
    *result = Fail(std::string(when) + ": " + differs);
    return false;
}

// Arranges one input and returns without waiting for its effect, so callers must take events or
// wait before they check anything. A refusal is not applicable, as it says nothing about the host;
// on success *result is untouched.
bool Do(Outside& outside, uint32_t afterMs, const Input& input, Result* result) {
    std::string why;
    if (outside.Later(afterMs, kCaption, input, &why)) return true;
    *result = NotApplicable(why);
    return false;
}

// ---------------------------------------------------------------- Present

Result StartsBlack(Outside& outside) {
    // No Present comes before the look, so the black has to be the host's own doing. The window
    // stays open for the rows that follow.
    window = host::CreateWindow(kCaption, kX, kY, kW, kH);
    if (!window) return Fail("CreateWindow made no window");
    host::ShowWindow(window, true);
    Result r;
    if (!Shows(outside, Filled(0), "shown, before any Present", &r)) return r;
    return Pass();
}

Result PutsTheClient(Outside& outside) {
    // This picture is the base for the next two rows: one changes a band of it, the other presents
    // it again unchanged.
    frame = Picture();
    host::Present(window, frame, 0, kH);
    Result r;
    if (!Shows(outside, frame, "after Present(0, height)", &r)) return r;
    return Pass();
}

Result OnlyTheSpanDiffers(Outside& outside) {
    // XOR with x below 100 touches only the low seven bits, so x = 30 gives 0xFF801E. Red is 0xFF
    // here but at most 198 in Picture, so the whole band really changes.
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < kW; ++x) frame.data[static_cast<size_t>(y) * kW + x] = 0xFF8000u ^ uint32_t(x);
    host::Present(window, frame, 20, 40);
    Result r;
    if (!Shows(outside, frame, "rows 20 to 40 changed, Present(20, 40)", &r)) return r;
    // Rows are half-open, so 50 to 50 names none. The screen must still match the frame put up
    // just before.
    host::Present(window, frame, 50, 50);
    if (!Shows(outside, frame, "nothing changed, Present(50, 50)", &r)) return r;
    return Pass();
}

Result StaleAfterShowGetsAll(Outside& outside) {
    // Hiding and showing may lose what was on screen. The span then names just row 3, yet the
    // whole client is compared, so a host that puts up only that row after a show fails.
    host::ShowWindow(window, false);
    host::ShowWindow(window, true);
    host::Present(window, frame, 3, 4);  // the client is as last presented: only the host knows its screen isn't
    Result r;
    if (!Shows(outside, frame, "hidden, shown again, Present(3, 4)", &r)) return r;
    return Pass();
}

// ---------------------------------------------------------------- PollEvent, KeyDown

Result PollDoesNotWait(Outside&) {
    Quiet();
    const uint32_t start = host::Milliseconds();
    // The limit of 200 ms for 50 calls allows 4 ms a call on average. A poll that slept even 10 ms
    // each time would take 500 ms and fail.
    for (int i = 0; i < 50; ++i) {
        host::Event e;
        if (host::PollEvent(&e)) return Fail(std::string("a ") + KindName(e.kind) + " with none made");
    }
    const uint32_t took = Since(start);
    if (took > 200) return Fail("50 calls with nothing queued took " + Ms(took));
    return Pass("50 calls: " + Ms(took));
}

Result EventsInOrder(Outside& outside) {
    Quiet();
    Result r;
    if (!Do(outside, 0, Input{Input::Press, kPressX, kPressY}, &r)) return r;
    host::Event down{}, up{};
    // The release isn't asked for until the press has been seen, so neither event can be mistaken
    // for the other's. Pointer moves that come along are passed over.
    if (!TakeUntil(host::EventKind::ButtonDown, kLimit, &down)) return Fail("no ButtonDown for a press");
    if (!Do(outside, 0, Input{Input::Release}, &r)) return r;
    if (!TakeUntil(host::EventKind::ButtonUp, kLimit, &up)) return Fail("no ButtonUp for the release");
    char text[160];
    std::snprintf(text, sizeof text,
                  "down: window %d at (%d, %d), key %d, buttons %d; up: window %d, key %d, buttons %d", down.window,
                  down.x, down.y, down.key, down.buttons, up.window, up.key, up.buttons);
    // The buttons field is the state after the event: the left button must be in it for the press
    // and gone from it for the release. The release's position is left unchecked, as none was
    // asked for.
    if (down.window != window || down.x != kPressX || down.y != kPressY || down.key != VK_LBUTTON ||
        !(down.buttons & MK_LBUTTON) || up.window != window || up.key != VK_LBUTTON || (up.buttons & MK_LBUTTON))
        return Fail(text);
    // Another 300 ms gives a duplicate time to show. Only button events count against the host;
    // moves are allowed.
    for (const host::Event& e : Gather(300))
        if (e.kind == host::EventKind::ButtonDown || e.kind == host::EventKind::ButtonUp)
            return Fail(std::string(text) + "; then another button event");
    return Pass(text);
}

Result ButtonWhereverThePointerIs(Outside& outside) {
    const struct {
        Input::Kind press, release;
        const char* where;
    } places[] = {{Input::Press, Input::Release, "in the window"},
                  {Input::PressOutside, Input::ReleaseOutside, "outside every window"}};
    Result r;
    for (const auto& place : places) {
        if (!Do(outside, 0, Input{place.press, kPressX, kPressY}, &r)) return r;
        // Do returns once the input is arranged, so the host gets 300 ms of polling to take it in
        // before KeyDown is asked. The event itself isn't checked, since this row is about the
        // button's state.
        Gather(300);
        if (!host::KeyDown(VK_LBUTTON)) return Fail(std::string("up while held ") + place.where);
        if (!Do(outside, 0, Input{place.release}, &r)) return r;
        Gather(300);
        if (host::KeyDown(VK_LBUTTON)) return Fail(std::string("down once released ") + place.where);
    }
    return Pass();
}

Result KeyWhileHeld(Outside& outside) {
    Quiet();
    Result r;
    host::Event e{};
    if (!Do(outside, 0, Input{Input::KeyDown, 0, 0, 'A'}, &r)) return r;
    if (!TakeUntil(host::EventKind::KeyDown, kLimit, &e)) return Fail("no KeyDown event for A");
    if (e.key != 'A') return Fail("KeyDown event for key " + std::to_string(e.key) + ", not A");
    // The event and the held state are separate promises: the event has been taken already, and
    // KeyDown must still be true 100 ms later, until the key is released.
    Gather(100);
    if (!host::KeyDown('A')) return Fail("KeyDown('A') false while held");
    if (!Do(outside, 0, Input{Input::KeyUp, 0, 0, 'A'}, &r)) return r;
    if (!TakeUntil(host::EventKind::KeyUp, kLimit, &e)) return Fail("no KeyUp event for A");
    if (e.key != 'A') return Fail("KeyUp event for key " + std::to_string(e.key) + ", not A");
    Gather(100);
    if (host::KeyDown('A')) return Fail("KeyDown('A') true once released");
    return Pass();
}

Result NoSuchKey(Outside&) {
    // Virtual keys fit in 0 to 255, so -1 and 256 lie just past either end. The values a million
    // away catch a host that uses the code as an index without a range check.
    for (int code : {-1, 256, 1 << 20, -(1 << 20)})
        if (host::KeyDown(code)) return Fail("KeyDown(" + std::to_string(code) + ") is true");
    return Pass();
}

// ---------------------------------------------------------------- WaitEvent, Wake

// What a wait that ended before its limit had to end it for.
std::string EndedWith() {
    host::Event e;
    // This takes the event off the queue, so a second call would describe the next one. Callers
    // measure the wait first and ask once.
    if (!host::PollEvent(&e)) return "nothing to take";
    return std::string("a ") + KindName(e.kind) + " to take";
}

Result LastsItsLimit(Outside&) {
    Quiet();
    for (uint32_t limit : {1u, 300u}) {
        const uint32_t start = host::Milliseconds();
        host::WaitEvent(limit);
        const uint32_t took = Since(start);
        // With a limit of 300 ms, anything under 298 is too early and anything over 1800 too late.
        // A limit of 1 ms lies inside the allowance, so it tests the upper side, up to 1501.
        if (took + kEarly < limit)
            return Fail("WaitEvent(" + Ms(limit) + ") ended after " + Ms(took) + ", with " + EndedWith());
        if (took > limit + kLate) return Fail("WaitEvent(" + Ms(limit) + ") lasted " + Ms(took));
    }
    return Pass();
}

// A wait that `input` (in 150 ms) should end: how long it took, or a result.
bool EndsFor(Outside& outside, const Input& input, const char* what, uint32_t* took, Result* result) {
    // The input is arranged before the clock is read, so the measured wait may be shorter than 150
    // ms. Should the input come before the wait begins, the wait still has to end for it.
    if (!Do(outside, 150, input, result)) return false;
    const uint32_t start = host::Milliseconds();
    host::WaitEvent(kLimit);
    *took = Since(start);
    // Only lateness is judged: 3000 ms or more is too close to the 4000 ms limit to be the input's
    // doing. Whether the wait ended for the right reason is for the caller to check.
    if (*took < kEndedBy) return true;
    *result = Fail(std::string("WaitEvent(") + Ms(kLimit) + ") lasted " + Ms(*took) + " through " + what);
    return false;
}

Result EndsAtAnEvent(Outside& outside) {
    Quiet();
    uint32_t took = 0;
    Result r;
    if (!EndsFor(outside, Input{Input::Press, kPressX, kPressY}, "a press in the window", &took, &r)) return r;
    host::Event e;
    // Polled before the release is asked for, so that the release can't supply the event. The
    // verdict waits until the button is up again, or later rows would start with it held.
    const bool there = host::PollEvent(&e);
    if (!Do(outside, 0, Input{Input::Release}, &r)) return r;
    Gather(300);
    if (!there) return Fail("ended after " + Ms(took) + " with no event to take");
    return Pass("ended after " + Ms(took));
}

Result EndsAtAButtonOutside(Outside& outside) {
    Result r;
    // The pointer goes outside before Quiet, so the move itself is used up and can't end the wait
    // that is meant for the press.
    if (!Do(outside, 0, Input{Input::MoveOutside}, &r)) return r;
    Quiet();
    uint32_t pressed = 0, released = 0;
    if (!EndsFor(outside, Input{Input::PressOutside}, "a press outside every window", &pressed, &r)) return r;
    // Read while the button is held, but reported only after the release, so a failure here
    // doesn't leave the button down for the rows that follow.
    const bool down = host::KeyDown(VK_LBUTTON);
    Gather(100);
    if (!EndsFor(outside, Input{Input::ReleaseOutside}, "a release outside every window", &released, &r)) return r;
    Gather(100);
    if (!down) return Fail("ended at the press, but KeyDown(VK_LBUTTON) was false then");
    return Pass("press: " + Ms(pressed) + ", release: " + Ms(released));
}

Result EndsForNothingElse(Outside& outside) {
    Quiet();
    Result r;
    if (!Do(outside, 150, Input{Input::MoveOutside}, &r)) return r;
    const uint32_t limit = 1000;
    const uint32_t start = host::Milliseconds();
    host::WaitEvent(limit);
    const uint32_t took = Since(start);
    // Lasting at least 998 ms passes. So does an earlier end with an event to take, because an
    // event is a proper reason to end a wait; ending with nothing to take fails.
    if (took + kEarly >= limit) return Pass("lasted " + Ms(took));
    const std::string with = EndedWith();
    if (with == "nothing to take") return Fail("ended after " + Ms(took) + " with nothing to take");
    return Pass("ended after " + Ms(took) + " with " + with);
}

// Whether a wait of 300 ms lasts it, as it should with nothing since the
// last wait; else a result that says what ended it.
bool NextWaitLasts(const char* after, Result* result) {
    // The caller has to empty the event queue first, because a queued event would end this wait
    // rightly. Lasting 298 ms or more is enough.
    const uint32_t limit = 300;
    const uint32_t start = host::Milliseconds();
    host::WaitEvent(limit);
    const uint32_t took = Since(start);
    if (took + kEarly >= limit) return true;
    *result = Fail(std::string("the next WaitEvent(300 ms) after ") + after + " ended after " + Ms(took) + " with " +
                   EndedWith());
    return false;
}

Result EndsAtWake(Outside&) {
    Quiet();
    // Called before the wait begins, so the host has to remember it. The second wait then shows
    // that it was used up: a wake that stayed set would end that one too.
    host::Wake();
    const uint32_t start = host::Milliseconds();
    host::WaitEvent(kLimit);
    const uint32_t took = Since(start);
    if (took >= kEndedBy) return Fail("WaitEvent(" + Ms(kLimit) + ") after Wake() lasted " + Ms(took));
    Result r;
    if (!NextWaitLasts("the one Wake() ended", &r)) return r;
    return Pass("ended after " + Ms(took));
}

Result ChangeEndsOneWait(Outside& outside) {
    Quiet();
    Result r;
    uint32_t took = 0;
    const struct {
        Input::Kind kind;
        const char* what;
    } changes[] = {{Input::PressOutside, "a press outside every window"},
                   {Input::ReleaseOutside, "a release outside every window"}};
    for (const auto& change : changes) {
        if (!EndsFor(outside, Input{change.kind}, change.what, &took, &r)) return r;
        // Takes any events the change produced, so that only a button change the host failed to
        // use up can end the following wait.
        Gather(100);
        if (!NextWaitLasts((std::string("the one ") + change.what + " ended").c_str(), &r)) {
            // A failure after the press would leave the button held for later rows, so a release
            // is asked for before returning.
            Do(outside, 0, Input{Input::ReleaseOutside}, &r);
            Gather(100);
            return r;
        }
    }
    return Pass();
}

Result ForeverEndsAtAPress(Outside& outside) {
    Quiet();
    Result r;
    if (!Do(outside, 150, Input{Input::PressOutside}, &r)) return r;
    const uint32_t start = host::Milliseconds();
    // With no limit, the arranged press is what ends this call. That is why a refused press
    // returns beforehand instead of going on to wait.
    host::WaitEvent(host::kForever);
    const uint32_t took = Since(start);
    if (!Do(outside, 0, Input{Input::ReleaseOutside}, &r)) return r;
    Gather(300);
    if (took >= kEndedBy) return Fail("WaitEvent(kForever) lasted " + Ms(took) + " through a press outside");
    return Pass("ended after " + Ms(took));
}

// ---------------------------------------------------------------- files

int arrivals = 0;
std::string arrived;
// The callback is a plain function and can't carry a case's locals, so it reports through these
// two globals. The path is copied into a string, and null is replaced because a string can't be
// made from it.
void Arrived(const char* path) {
    ++arrivals;
    arrived = path ? path : "(null)";
}

Result NotOnItsWay(Outside&) {
    arrivals = 0;
    const char* path = "contract/nowhere.bin";
    if (host::WhenFileArrives(path, Arrived)) return Fail(std::string(path) + " is on its way");
    // The callback runs from PollEvent, so a wrong call would show up only while events are being
    // taken.
    Gather(200);
    if (arrivals) return Fail("then() ran for a file not on its way");
    return Pass();
}

Result ArrivesOnce(Outside& outside) {
    arrivals = 0;
    std::string path, why;
    if (!outside.FileLater(300, &path, &why)) return NotApplicable(why);
    if (!host::WhenFileArrives(path.c_str(), Arrived)) return Fail(path + " is not on its way");
    // Nothing has been polled since the request, so a count here means the callback ran inside
    // WhenFileArrives itself.
    if (arrivals) return Fail("then() ran before the file came, inside WhenFileArrives");
    const uint32_t start = host::Milliseconds();
    while (!arrivals && Since(start) < kLimit) Gather(10);
    if (!arrivals) return Fail("then() did not run within " + Ms(kLimit));
    const uint32_t took = Since(start);
    // Polls on after the first call so that a second one has time to show. The count is checked
    // after this, not when the loop ends.
    Gather(300);
    if (arrivals != 1) return Fail("then() ran " + std::to_string(arrivals) + " times");
    if (arrived != path) return Fail("then() was given " + arrived + ", not " + path);
    if (host::WhenFileArrives(path.c_str(), Arrived)) return Fail("still on its way once it came");
    return Pass("came after " + Ms(took));
}

// ---------------------------------------------------------------- the clock

Result ClockGoesOn(Outside&) {
    uint32_t last = host::Milliseconds();
    for (int i = 0; i < 200; ++i) {
        // Ten short sleeps spread over the 200 readings make them cross several milliseconds;
        // without them a fast loop might see a single value throughout.
        if (i % 20 == 0) host::Sleep(1);
        const uint32_t now = host::Milliseconds();
        // The signed difference tells a step back from a wrap: 0xFFFFFFFF to 0 is +1 and passes,
        // 100 to 99 is -1 and fails.
        if (static_cast<int32_t>(now - last) < 0) return Fail("went back from " + Ms(last) + " to " + Ms(now));
        last = now;
    }
    for (uint32_t asked : {0u, 1u, 50u}) {
        const uint32_t start = host::Milliseconds();
        host::Sleep(asked);
        const uint32_t took = Since(start);
        // No kEarly allowance here: the sleep and the readings go by the same clock, so falling
        // short by even 1 ms breaks the promise.
        if (took < asked) return Fail("Sleep(" + Ms(asked) + ") lasted " + Ms(took));
        if (took > asked + kLate) return Fail("Sleep(" + Ms(asked) + ") lasted " + Ms(took));
    }
    return Pass();
}

Result ClockWraps(Outside& outside) {
    // This is 4294967265, 31 ms short of the wrap to 0. A sleep of 100 ms from there ends at 69 or
    // a little later, and 69 minus 4294967265 in 32 bits is 100.
    const uint32_t set = 0xFFFFFFFFu - 30;
    std::string why;
    if (!outside.SetClock(set, &why)) return NotApplicable(why);
    const uint32_t start = host::Milliseconds();
    // Unsigned, so a clock that reads earlier than it was set gives a huge difference and fails
    // along with one that is too far ahead.
    if (start - set > kLate) return Fail("set to " + std::to_string(set) + ", it reads " + std::to_string(start));
    host::Sleep(100);
    const uint32_t end = host::Milliseconds();
    if (end >= start) return Fail("from " + std::to_string(start) + " to " + std::to_string(end) + ": no wrap");
    const uint32_t took = end - start;
    if (took < 100 || took > 100 + kLate) return Fail("across the wrap Sleep(100 ms) counts " + Ms(took));
    char text[64];
    std::snprintf(text, sizeof text, "%u to %u: %u ms", start, end, took);
    return Pass(text);
}

}  // namespace

const std::vector<Row>& Table() {
    // Built on the first call and run in this order. P1 has to come first as it makes the window,
    // and P2 before P3 and P4, which reuse its picture. C2 stands last because it leaves the clock
    // near its wrap.
    static const std::vector<Row> rows = {
        {"P1", "Present: every window starts black, as the host shows it", StartsBlack},
        {"P2", "Present puts the client's pixels on screen", PutsTheClient},
        {"P3", "Present: only rows [firstRow, endRow) differ (none for an empty span); the rest are on screen already",
         OnlyTheSpanDiffers},
        {"P4", "Present: a window shown again may not show the client: its next Present puts every row",
         StaleAfterShowGetsAll},
        {"E1", "PollEvent takes the next event without waiting; false if there is none", PollDoesNotWait},
        {"E2", "Events come in order, each once: ButtonDown, ButtonUp with window, client x, y, key, buttons held",
         EventsInOrder},
        {"K1", "KeyDown(VK_LBUTTON): down at this moment, wherever the pointer is", ButtonWhereverThePointerIs},
        {"K2", "KeyDown of a key: true while held, false once released; its events carry the virtual key",
         KeyWhileHeld},
        {"K3", "KeyDown of a code no key has is false", NoSuchKey},
        {"W1", "WaitEvent(limit) with nothing to end it lasts its limit", LastsItsLimit},
        {"W2", "WaitEvent ends when an event is there (a press in the window)", EndsAtAnEvent},
        {"W3", "WaitEvent ends when a mouse button changes state outside every window", EndsAtAButtonOutside},
        {"W4", "WaitEvent ends for nothing else (the pointer moving outside every window)", EndsForNothingElse},
        {"W5", "WaitEvent ends when Wake() was called since the last wait, and the next one doesn't", EndsAtWake},
        {"W6", "WaitEvent(kForever) has no limit, and ends as any wait does (a press outside every window)",
         ForeverEndsAtAPress},
        {"W7", "WaitEvent: a button's change ends the wait it comes in, and no other", ChangeEndsOneWait},
        {"F1", "WhenFileArrives: a file not on its way is false, and then() never runs", NotOnItsWay},
        {"F2", "WhenFileArrives: a file on its way is true; then(path) runs once, from a later PollEvent", ArrivesOnce},
        {"C1", "Milliseconds never goes back; Sleep(ms) lasts at least ms by it", ClockGoesOn},
        {"C2", "Milliseconds counts in 32 bits and wraps: across the wrap, a difference is the time passed",
         ClockWraps},
    };
    return rows;
}

// Kept apart from the rows because testing it ends the program: the runner prints it with the code
// it is about to exit with, and the driver compares.
const char* ExitPromise() { return "Exit(code) ends the program with that code"; }

const char* Word(Outcome outcome) {
    // These words go into the result lines the driver reads, so changing one changes that format.
    // Anything but a pass or a failure reads "n.a.".
    switch (outcome) {
        case Outcome::Pass: return "pass";
        case Outcome::Fail: return "FAIL";
        default: return "n.a.";
    }
}

std::string Line(const char* id, const char* promise, const Result& result) {
    // Pads the id to three places and the word to four, so lines start like "P1  pass Present".
    // The detail follows a colon only when there is one, and text beyond 511 characters is cut
    // off.
    char text[512];
    std::snprintf(text, sizeof text, "%-3s %-4s %s%s%s", id, Word(result.outcome), promise,
                  result.detail.empty() ? "" : ": ", result.detail.c_str());
    return text;
}

}  // namespace contract
