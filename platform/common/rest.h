// The program's rest: a Sleep that runs on while nothing can change.
//
// A game loop like ours takes one message, polls the buttons and sleeps 10 ms,
// a hundred times a second, whether or not anything happens. A pass that
// could not have changed anything is followed by one just like it, so its
// Sleep may last longer than asked, as a desktop coalesces a program's
// timers: at least what was asked, and at most kLongest in all, unless more
// was asked. It ends at once when the host has something (input, a window
// event, a posted message or a quit: host::WaitEvent).
//
// A pass could not have changed anything when, since the Sleep before it,
// none of the activities below was reported and every answer of
// GetAsyncKeyState was the one it gave the pass before. The modules report
// them where they happen; kernel32's Sleep asks SleepFor.
#pragma once

#include <cstdint>

namespace platform::rest {

constexpr uint32_t kLongest = 1000;  // milliseconds a rest lasts at most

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

// At a Sleep of `asked` milliseconds: how long it may last in all (`asked`
// unless the pass before it could not have changed anything). Starts the
// next pass.
uint32_t SleepFor(uint32_t asked);

// The policy itself: on unless a host turns it off (the headless host does,
// until a test turns it on).
void Allow(bool on);

}  // namespace platform::rest
