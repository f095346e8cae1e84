// The program's rest: a Sleep that runs on while nothing can change, and the
// passes of a held button paced as a compositor paces a window.
//
// A game loop like ours takes one message, polls the buttons and sleeps 10 ms,
// a hundred times a second, whether or not anything happens; while a button
// is down it doesn't sleep at all, and its passes follow as fast as they can
// be drawn. A pass that could not have changed anything is followed by one
// just like it, so:
//
//   - its Sleep lasts until the host has something, and at least what was
//     asked, as Windows promises (and as a desktop coalesces a program's
//     timers): at rest, nothing of ours wakes;
//   - while the loop doesn't sleep (a button held), the paint that starts the
//     next pass waits until the host has something or the screen's next
//     refresh is due, kRefresh after the last paint.
//
// The host has something when an event is there (input, a window event), a
// mouse button changed anywhere on the screen, or the program queued
// something (a posted message, a quit, an invalidated window): what ends
// host::WaitEvent. Nothing else can change what the program does next.
//
// A pass could not have changed anything when, since the one before it ended
// (at a Sleep, or at a paint handed out with no Sleep since the last), none
// of the activities below was reported and every answer of GetAsyncKeyState
// was the one it gave the pass before. The modules report them where they
// happen; kernel32's Sleep asks SleepFor, GetMessageA PaintAfter.
#pragma once

#include <cstdint>

namespace platform::rest {

constexpr uint32_t kRefresh = 16;  // milliseconds from one paint to the next at most, held (about 60 Hz)

enum class Activity {
    Message,  // a message other than WM_PAINT taken, an event from the host, a message or a quit posted
    Frame,    // a window showed rows that differ from what it showed before
    Clock,    // the program read the clock
    Sound,    // a sound started or stopped (and the file it may read)
    File,     // the program read a picture
};
void Report(Activity what);

// GetAsyncKeyState's answer for a key: one that differs from the last
// answer for it counts as a change.
void KeyAnswered(int virtualKey, uint16_t answer);

// At a Sleep of `asked` milliseconds: how long it may wait for the host,
// `asked` or, after a pass that could not have changed anything,
// host::kForever (then the Sleep still lasts `asked` at least). Starts the
// next pass.
uint32_t SleepFor(uint32_t asked);

// At a paint that GetMessageA hands out, the clock at `now`: how long it may
// wait for the host first (0: not at all). Only a loop that took no Sleep
// since its last paint waits, after a pass that could not have changed
// anything, until kRefresh after that paint; that starts the next pass.
uint32_t PaintAfter(uint32_t now);

// The policy itself: on unless a host turns it off (the headless host does,
// until a test turns it on).
void Allow(bool on);

}  // namespace platform::rest
