// The SDL host's events and key state: SDL's events turned into the
// host's, the waits for them, and which buttons and keys are down.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "host/host.h"
#include "host/sdl/desktop.h"
#include "host/sdl/x11.h"
#include "platform.h"

namespace {

struct Input {
    bool buttonsKnown = false;
    Uint32 buttonsAt = 0, buttonsMask = 0;
    bool pumped = false;
    Uint32 pumpedAt = 0;
    bool woken = false;           // Wake called since the last wait
    bool buttonsChanged = false;  // a button went down or up anywhere since the last wait
};

Input input;

// The buttons wherever the pointer is. Asking the display costs a round trip,
// and the game asks up to nine times a pass, so one answer serves for the
// millisecond it was given in; a button event seen since asks again.
Uint32 GlobalButtons() {
    Uint32 now = SDL_GetTicks();
    if (!input.buttonsKnown || now != input.buttonsAt) {
        input.buttonsMask = SDL_GetGlobalMouseState(nullptr, nullptr);
        input.buttonsAt = now;
        input.buttonsKnown = true;
    }
    return input.buttonsMask;
}

// The keys a player may touch besides letters, digits and F1 to F12, with
// their virtual-key codes. A code for two keys stands for the first one
// when its state is asked.
const struct {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int virtualKey;
} kKeys[] = {
    {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},          {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},       {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},    {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},  {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},       {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
};

// The virtual-key code of a key; anything not named gets a stable code of
// its own above the named ones.
int VirtualKey(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    for (const auto& k : kKeys)
        if (k.key == key) return k.virtualKey;
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    return 0x88 + static_cast<int>(SDL_GetScancodeFromKey(key) % 0x10);  // unassigned codes
}

// Where the keyboard's state holds a virtual key.
SDL_Scancode ScancodeOf(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDL_GetScancodeFromKey(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9') return SDL_GetScancodeFromKey(virtualKey);
    for (const auto& k : kKeys)
        if (k.virtualKey == virtualKey) return k.scancode;
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + virtualKey - VK_F1);
    return SDL_SCANCODE_UNKNOWN;
}

int ButtonKey(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return VK_LBUTTON;
        case SDL_BUTTON_RIGHT: return VK_RBUTTON;
        case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
        default: return 0;
    }
}

int ButtonFlags(Uint32 mask) {
    return ((mask & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0) | ((mask & SDL_BUTTON_RMASK) ? MK_RBUTTON : 0) |
           ((mask & SDL_BUTTON_MMASK) ? MK_MBUTTON : 0);
}

// SDL turns the pointer's leaving a window into a move to the point it
// crossed, held inside the window, just before the window's leave: no move
// of the pointer's own, and Windows sends none.
bool LeavesTheWindow(const SDL_Event& motion) {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE &&
           next.window.windowID == motion.motion.windowID;
}

// Whether a button is down that went down outside the program's windows
// (SDL saw no press of it): the window it went down on holds the capture,
// and the moves are that window's, as on Windows, until it comes up. A
// press of ours still waiting in the queue counts as ours.
bool CapturedElsewhere() {
    Uint32 ours = SDL_GetMouseState(nullptr, nullptr);
    SDL_Event queued[16];
    const int n = SDL_PeepEvents(queued, 16, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN);
    for (int i = 0; i < n; ++i) ours |= SDL_BUTTON(queued[i].button.button);
    const Uint32 buttons = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK;
    return (GlobalButtons() & buttons & ~ours) != 0;
}

// One SDL event as ours; false for events the program doesn't see.
bool Convert(const SDL_Event& in, host::Event* out) {
    *out = host::Event{};
    switch (in.type) {
        case SDL_SYSWMEVENT:  // a button anywhere (the filter keeps no other)
            input.buttonsKnown = false;
            input.buttonsChanged = true;
            return false;
        case SDL_MOUSEMOTION:
            if (LeavesTheWindow(in) || CapturedElsewhere()) return false;
            out->kind = host::EventKind::MouseMove;
            out->window = host::sdl::WindowOf(in.motion.windowID);
            out->x = in.motion.x / host::sdl::Scale();
            out->y = in.motion.y / host::sdl::Scale();
            out->buttons = ButtonFlags(in.motion.state);
            return out->window != 0;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind = in.type == SDL_MOUSEBUTTONDOWN ? host::EventKind::ButtonDown : host::EventKind::ButtonUp;
            out->window = host::sdl::WindowOf(in.button.windowID);
            out->x = in.button.x / host::sdl::Scale();
            out->y = in.button.y / host::sdl::Scale();
            out->key = ButtonKey(in.button.button);
            out->buttons = ButtonFlags(SDL_GetMouseState(nullptr, nullptr));
            input.buttonsKnown = false;
            return out->key != 0;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out->kind = in.type == SDL_KEYDOWN ? host::EventKind::KeyDown : host::EventKind::KeyUp;
            out->window = host::sdl::WindowOf(in.key.windowID);
            out->key = VirtualKey(in.key.keysym.sym);
            return true;
        case SDL_WINDOWEVENT:
            if (in.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // The window surface still holds the last frame: put it back.
                if (SDL_Window* window = SDL_GetWindowFromID(in.window.windowID)) SDL_UpdateWindowSurface(window);
                return false;
            }
            if (in.window.event != SDL_WINDOWEVENT_CLOSE) return false;
            out->kind = host::EventKind::Close;
            out->window = host::sdl::WindowOf(in.window.windowID);
            return out->window != 0;
        case SDL_QUIT:
            out->kind = host::EventKind::Close;
            out->window = host::sdl::NewestWindow();
            return out->window != 0;
        default: return false;
    }
}

}  // namespace

namespace host {

// Reading the display's connection is a system call or several, and the
// program asks for events many times a pass, so the connection is read at
// most once a millisecond; what SDL has queued already is taken every time.
bool PollEvent(Event* event) {
    Uint32 now = SDL_GetTicks();
    if (!input.pumped || now != input.pumpedAt) {
        SDL_PumpEvents();
        input.pumpedAt = now;
        input.pumped = true;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (Convert(e, event)) return true;
    return false;
}

// SDL_WaitEventTimeout with no event record leaves the event in the queue.
// It wakes for SDL's events, and for the buttons anywhere (KeepEvent): the
// program's own Wake and a button change it has taken in already end it at
// once.
void WaitEvent(uint32_t timeoutMs) {
    if (!input.woken && !input.buttonsChanged) {
        SDL_WaitEventTimeout(nullptr,
                             timeoutMs == kForever ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX)));
        SDL_FlushEvent(SDL_SYSWMEVENT);  // the buttons' changes this wait has seen: they end no other
    }
    input.woken = false;
    input.buttonsChanged = false;
    input.pumped = false;
    input.buttonsKnown = false;  // whatever ended the wait, the buttons are asked anew
}

// One thread: the program's Wake comes before its next wait, which it ends.
void Wake() { input.woken = true; }

bool KeyDown(int virtualKey) {
    switch (virtualKey) {
        case VK_LBUTTON: return (GlobalButtons() & SDL_BUTTON_LMASK) != 0;
        case VK_RBUTTON: return (GlobalButtons() & SDL_BUTTON_RMASK) != 0;
        case VK_MBUTTON: return (GlobalButtons() & SDL_BUTTON_MMASK) != 0;
        default: break;
    }
    SDL_Scancode code = ScancodeOf(virtualKey);
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return state && code < count && state[code] != 0;
}

}  // namespace host

namespace host::sdl {

namespace {

// Of the window system's own events, SDL's queue keeps the buttons anywhere:
// they end a wait, the rest never reach it.
int KeepEvent(void*, SDL_Event* event) {
    return event->type != SDL_SYSWMEVENT || x11::IsButtonAnywhere(*event->syswm.msg);
}

}  // namespace

void WatchButtonsEverywhere() {
    SDL_SetEventFilter(KeepEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

}  // namespace host::sdl
