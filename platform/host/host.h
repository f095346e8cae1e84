// What differs between the machines our Win32 modules run on, and nothing
// else: the display and its size, a window's surface and the rows to push to
// it, events and the key state, the clock, sound output and the end.
//
// Three hosts implement it, each in a folder of its own: sdl/ (a real window,
// mouse and audio on the desktop), browser/ (a canvas, the page's input and
// Web Audio) and headless/ (memory only, driven by tests through the test
// hooks, platform/hooks/headless.h). A host stands below every Win32 module:
// it includes this header, pixels.h, clock.h (a host on a machine with a
// clock of its own), its own files and platform.h (for the virtual-key
// codes), and nothing else of platform/; nothing above platform/ includes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/pixels.h"

namespace host {

enum class EventKind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Close };

struct Event {
    EventKind kind;
    int window;   // the host window the event is for (0 for none)
    int x, y;     // client coordinates of the pointer (MouseMove, ButtonDown, ButtonUp)
    int key;      // virtual-key code (buttons: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON)
    int buttons;  // mouse buttons held when it happened: MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
};

// Sound ready to play: interleaved signed 16-bit stereo at 44100 Hz.
struct Sound {
    std::vector<int16_t> samples;
};
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;

// Connects to the display. `meanwhile` runs once the host has made its own
// settings and before it connects, which takes some milliseconds: work that
// can go on alongside starts there. On failure it says why in `error`, in
// words for the player.
bool Open(std::string* error, void (*meanwhile)());

void ScreenSize(int* width, int* height);

// A top-level window whose client area is `clientW` by `clientH` with its
// top-left corner at screen (clientX, clientY). Hidden until shown.
int CreateWindow(const char* caption, int clientX, int clientY, int clientW, int clientH);
void ShowWindow(int window, bool show);
void DestroyWindow(int window);
// Puts the client area's pixels on screen. Only rows [firstRow, endRow) may
// differ from the last call's (none at all when the span is empty): the rest
// are on screen already. Every window starts black, as the host shows it.
void Present(int window, const Pixels& client, int firstRow, int endRow);

// Takes the next event without waiting; false if there is none.
bool PollEvent(Event* event);
// A wait with no limit.
constexpr uint32_t kForever = UINT32_MAX;
// Waits until the host has something, at most `timeoutMs` (kForever: no
// limit). It has something when an event may be there, when a mouse button
// went down or up anywhere on the screen (in no window of the program too:
// KeyDown's answer changed), or when Wake was called since the last wait;
// nothing else ends the wait early, so a program waiting at rest is asleep.
void WaitEvent(uint32_t timeoutMs);
// Says that the program itself queued something a waiting loop should see
// (a posted message, a quit, an invalidated window).
void Wake();
// Whether the mouse button or key is down at this moment, wherever the pointer is.
bool KeyDown(int virtualKey);
// Comes just before user32 runs a window procedure, which can wait (for a
// message, a sleep, or the turn GetAsyncKeyState takes). Nothing on the
// desktop; on the browser, whose waits unwind the stack, it tells the build
// that a wait can happen under the call (host/browser/link-settings.cmake).
void BeforeWindowProcedure();

uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);

// Stops what is playing and starts `sound` (null: only stops).
void PlaySound(std::shared_ptr<const Sound> sound);

// Whether the file at `path` is still on its way to the program (the page's
// sounds come while it runs; on the other hosts a file is there or not). If
// so, `then(path)` runs once it has come or is known not to, from a later
// PollEvent.
bool WhenFileArrives(const char* path, void (*then)(const char* path));

[[noreturn]] void Exit(unsigned code);

}  // namespace host
