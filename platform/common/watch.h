// What the platform tells whoever watches it: the calls whose order a test
// may want to see, the sounds the program asks for, and when the machine is
// replaced by a fresh one. The headless host watches, for its tests; on the
// other hosts nobody does, and every report goes nowhere.
#pragma once

#include <cstdint>

namespace platform::watch {

// DeleteDC, DeleteObject and DestroyWindow with their handle, TextOutA with
// its DC and counted text, CreateFontA with its font and the request (height,
// width, weight and face name, with a space between), each reported as it is
// called.
using CallFn = void (*)(const char* call, const void* handle, const char* text, int count);
void WatchCalls(CallFn watcher);
void ReportCall(const char* call, const void* handle, const char* text = nullptr, int count = 0);

// Each PlaySoundA with its name and flags as given, and whether the file was
// a sound that could be played.
using SoundFn = void (*)(const char* name, uint32_t flags, bool played);
void WatchSounds(SoundFn watcher);
void ReportSound(const char* name, uint32_t flags, bool played);

// Each message the program takes from its queue (GetMessageA, and
// PeekMessageA with PM_REMOVE), as it is handed out.
using MessageFn = void (*)(uint32_t message, uintptr_t wParam, intptr_t lParam);
void WatchMessages(MessageFn watcher);
void ReportMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// A module that keeps something of the machine registers a listener, which
// runs when the machine is replaced (the headless host's Reset): the module
// drops what it kept of the old one.
void OnReplace(void (*listener)());
void MachineReplaced();

}  // namespace platform::watch
