// The narrow interface between our Win32 modules and the machine they run on.
//
// Two hosts implement it: host_sdl.cpp (a real window, mouse, audio) and
// host_headless.cpp (memory only, driven by tests through headless.h). Both
// take their media decoders from host_sdl_decode.cpp; a host without SDL
// brings its own. Nothing above platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_pixels.h"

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

// Connects to the display. On failure it says why in `error`.
bool Open(std::string* error);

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
// Waits until an event may be there, at most `timeoutMs`.
void WaitEvent(uint32_t timeoutMs);
// Says that the program itself queued something a waiting loop should see
// (a posted message, a quit, an invalidated window).
void Wake();
// Runs `listener` whenever the machine is replaced by a fresh one (the
// headless host's Reset): the modules drop what they kept of the old one.
void OnReset(void (*listener)());

// Whether the mouse button or key is down at this moment, wherever the pointer is.
bool KeyDown(int virtualKey);

uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);

// The picture in the bitmap file at `path`; false if it is none the decoder
// reads or its pixels would take more than `maxBytes` at 4 bytes each. The
// caller has looked at the file's headers already.
bool DecodeBitmap(const char* path, uint64_t maxBytes, Pixels* out);
// The sound in the bytes of a wave file whose chunks lie inside it, or null:
// for anything the decoder can't read or convert, for no samples at all, and
// for more than `maxWaveBytes` of samples read or `maxSoundBytes` converted.
std::shared_ptr<const Sound> DecodeSound(const std::vector<uint8_t>& file, uint64_t maxWaveBytes,
                                         uint64_t maxSoundBytes);

// Stops what is playing and starts `sound` (null: only stops).
// `name` and `flags` are the caller's, as given to PlaySoundA.
void PlaySound(const char* name, uint32_t flags, std::shared_ptr<const Sound> sound);

[[noreturn]] void Exit(unsigned code);

}  // namespace host
