// The test hooks: the headless host, a machine with no display, no mouse
// and no speaker, whose clock, buttons and pointer the test sets by hand,
// and what the tests read of the platform on it (the calls made, the sounds
// asked for, the objects alive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../host/headless/throws.h"
#include "../host/pixels.h"
#include "platform.h"

namespace headless {

// ExitProcess throws ProcessExit instead of ending the test, and a wait for
// something that no test will ever give raises WouldBlock (throws.h).

struct SoundCall {
    std::string name;
    uint32_t flags;
    bool played;  // the file was a sound that could be played
};

struct WindowInfo {
    std::string caption;
    int clientX, clientY, clientW, clientH;
    bool shown;
    bool destroyed;
};

// Back to a fresh machine: no host windows, no events, buttons up, the clock
// where the real machine's stands, screen 1024 by 768, no sounds, no hooks,
// no input set for a time, windows made as asked, no record of calls, no rest.
void Reset();

void SetScreenSize(int width, int height);
void SetClock(uint32_t milliseconds);
uint32_t Clock();

// Input, queued as the host would deliver it. Positions are client pixels of
// the newest window.
void MoveMouse(int x, int y);
void PressButton(int virtualKey);  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
void ReleaseButton(int virtualKey);
// A press outside every window: the button goes down with no event (the
// host's waits end for it all the same), and until it goes up the pointer's
// moves go to the window it went down on, none to the program's.
void PressButtonOutside(int virtualKey);
void ReleaseButtonOutside(int virtualKey);
void PressKey(int virtualKey);
void ReleaseKey(int virtualKey);
void RequestClose();  // the window's close box

// Runs `input` (which queues input, as above) when the machine's clock
// reaches `when`: the first time the program takes the host's events after
// that, or when it waits, the clock then moving on to `when`. A wait ends
// only when the host has something (an event queued, a button changed
// anywhere, a Wake) or at its limit, as a real host's: an item that gives it
// nothing lets it run on to the next. Items at the same time run in the
// order given. A wait with no limit, nothing queued and nothing set for a
// time raises WouldBlock.
void At(uint32_t when, std::function<void()> input);

// The platform's rest (after a pass that could not have changed anything, a
// Sleep that runs on until the host has something, and a held button's next
// paint that waits for it or the screen's next refresh): off at the start
// and after Reset, so every Sleep lasts what it asked and every paint comes
// at once. A Sleep that rests waits instead, which moves the clock but is no
// Sleep of the host (SleepCalls, SleptMilliseconds), but for what is left of
// the time asked when something comes sooner.
void RestWhenIdle(bool on);

// Sleep calls since Reset and the milliseconds they asked for.
int SleepCalls();
uint64_t SleptMilliseconds();

const std::vector<SoundCall>& Sounds();
void ClearSounds();
// The samples of what the host was last asked to play, interleaved 16-bit
// stereo at 44100 Hz; none when that was silence, or nothing since Reset.
std::vector<int16_t> LastSoundPlayed();

// Host windows, in order of creation.
std::vector<WindowInfo> Windows();
// The pixels last presented in the newest window (empty before the first).
host::Pixels Screen();
int PresentCount();
// Writes the newest window's last presented pixels as a BMP file.
bool SaveScreen(const std::string& path);

// Runs after every present (one game frame) and whenever the program would
// wait for input. A hook may queue input, read pixels or request a close.
void OnPresent(std::function<void()> hook);
void OnWait(std::function<void()> hook);
// Runs for each message the program takes from its queue, as it is handed out.
void OnMessage(std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> hook);

// Number of live GDI objects (stock objects excluded).
size_t LiveGdiObjects();

// Whether gdi32 defers drawing into a bitmap that repeats its last run (on
// at the start, and after Reset); off, every call draws at once. The
// pixels come out the same either way, which a test checks.
void DeferDrawing(bool on);

// A device context on pixels of the test's own, as a window's DC: `changed`
// (if any) runs after every call that wrote to them, with the rows
// [firstRow, endRow) that may differ from before. With no pixels it is like
// the screen's DC. DestroyWindowDC forgets it, as its window's going would.
HDC CreateWindowDC(host::Pixels* client, std::function<void(int firstRow, int endRow)> changed = nullptr);
void DestroyWindowDC(HDC dc);

// Until called again with null, keeps in *largest the largest single request
// the picture and sound decoders make of their allocator (0 at the start).
void WatchDecoderAllocations(size_t* largest);

// While on, the host makes no window: as a display that refuses one.
void FailWindowCreation(bool on);

// A record of calls in the order the program made them, kept while recording
// is on: DeleteDC, DeleteObject and DestroyWindow with their handle,
// TextOutA with its DC and its counted text, and CreateFontA with its font
// and the request as text: height, width, weight and face name, with a space
// between ("16 16 0 roman").
struct Call {
    std::string name;
    const void* handle;
    std::string text;
};
void RecordCalls(bool on);
const std::vector<Call>& Calls();

}  // namespace headless
