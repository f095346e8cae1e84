// The SDL2 host: a real window per top-level window, the mouse and keyboard,
// the audio device, and the program's entry.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi32_font.h"
#include "host.h"
#include "host_machine.h"
#include "platform.h"

namespace {

struct HostWindow {
    SDL_Window* window = nullptr;
    int width = 0, height = 0;  // the client area in the program's pixels
    bool stale = false;         // the screen may not show the client: the next frame goes whole
};

struct Sdl {
    std::unordered_map<int, HostWindow> windows;
    std::unordered_map<Uint32, int> bySdlId;
    int nextId = 1;
    int newest = 0;
    bool audioTried = false;
    SDL_AudioDeviceID audio = 0;
    bool buttonsKnown = false;
    Uint32 buttonsAt = 0, buttonsMask = 0;
    bool pumped = false;
    Uint32 pumpedAt = 0;
    int scale = 1;  // screen pixels per program pixel, each way
};

Sdl& S() {
    static Sdl sdl;
    return sdl;
}

// The buttons wherever the pointer is. Asking the display costs a round trip,
// and the game asks up to nine times a pass, so one answer serves for the
// millisecond it was given in; a button event seen since asks again.
Uint32 GlobalButtons() {
    Sdl& s = S();
    Uint32 now = SDL_GetTicks();
    if (!s.buttonsKnown || now != s.buttonsAt) {
        s.buttonsMask = SDL_GetGlobalMouseState(nullptr, nullptr);
        s.buttonsAt = now;
        s.buttonsKnown = true;
    }
    return s.buttonsMask;
}

// Virtual-key codes for the keys a player may touch; anything else gets a
// stable code of its own above the named ones.
int VirtualKey(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    switch (key) {
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    return 0x88 + static_cast<int>(SDL_GetScancodeFromKey(key) % 0x10);  // unassigned codes
}

SDL_Scancode ScancodeOf(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDL_GetScancodeFromKey(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9') return SDL_GetScancodeFromKey(virtualKey);
    switch (virtualKey) {
        case VK_SPACE: return SDL_SCANCODE_SPACE;
        case VK_ESCAPE: return SDL_SCANCODE_ESCAPE;
        case VK_RETURN: return SDL_SCANCODE_RETURN;
        case VK_BACK: return SDL_SCANCODE_BACKSPACE;
        case VK_TAB: return SDL_SCANCODE_TAB;
        case VK_DELETE: return SDL_SCANCODE_DELETE;
        case VK_LEFT: return SDL_SCANCODE_LEFT;
        case VK_UP: return SDL_SCANCODE_UP;
        case VK_RIGHT: return SDL_SCANCODE_RIGHT;
        case VK_DOWN: return SDL_SCANCODE_DOWN;
        case VK_SHIFT: return SDL_SCANCODE_LSHIFT;
        case VK_CONTROL: return SDL_SCANCODE_LCTRL;
        case VK_MENU: return SDL_SCANCODE_LALT;
        default: break;
    }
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

int WindowOf(Uint32 sdlId) {
    auto it = S().bySdlId.find(sdlId);
    return it == S().bySdlId.end() ? 0 : it->second;
}

// One SDL event as ours; false for events the program doesn't see.
bool Convert(const SDL_Event& in, host::Event* out) {
    *out = host::Event{};
    switch (in.type) {
        case SDL_MOUSEMOTION:
            out->kind = host::EventKind::MouseMove;
            out->window = WindowOf(in.motion.windowID);
            out->x = in.motion.x / S().scale;
            out->y = in.motion.y / S().scale;
            out->buttons = ButtonFlags(in.motion.state);
            return out->window != 0;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind = in.type == SDL_MOUSEBUTTONDOWN ? host::EventKind::ButtonDown : host::EventKind::ButtonUp;
            out->window = WindowOf(in.button.windowID);
            out->x = in.button.x / S().scale;
            out->y = in.button.y / S().scale;
            out->key = ButtonKey(in.button.button);
            out->buttons = ButtonFlags(SDL_GetMouseState(nullptr, nullptr));
            S().buttonsKnown = false;
            return out->key != 0;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out->kind = in.type == SDL_KEYDOWN ? host::EventKind::KeyDown : host::EventKind::KeyUp;
            out->window = WindowOf(in.key.windowID);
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
            out->window = WindowOf(in.window.windowID);
            return out->window != 0;
        case SDL_QUIT:
            out->kind = host::EventKind::Close;
            out->window = S().newest;
            return out->window != 0;
        default: return false;
    }
}

void OpenAudio() {
    Sdl& s = S();
    if (s.audioTried) return;
    s.audioTried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = host::kSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = host::kSoundChannels;
    want.samples = 1024;
    SDL_AudioSpec have{};
    s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    if (s.audio) SDL_PauseAudioDevice(s.audio, 0);
}

// A whole number from 1 to 8 in `value`, or 0.
int ScaleFrom(const char* value) {
    if (!value || !*value) return 0;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    return (*end == '\0' && n >= 1 && n <= 8) ? static_cast<int>(n) : 0;
}

// The desktop's text resolution (Xft.dpi in the X resources, the first
// screen's RESOURCE_MANAGER) as a whole scale: 144 dpi and above enlarge,
// rounded to the nearest step of 96. Read over a bare connection of its own,
// which opens in a fraction of the time Xlib's takes.
int ScaleFromXResources() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    int scale = 0;
    const xcb_screen_t* screen =
        xcb_connection_has_error(connection) ? nullptr : xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen) {
        xcb_get_property_cookie_t asked = xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                                           XCB_ATOM_STRING, 0, 1 << 20);  // in 4-byte units
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr)) {
            const std::string resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                        static_cast<size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
            const size_t at = resources.find("Xft.dpi:");
            if (at != std::string::npos) {
                double dpi = std::strtod(resources.c_str() + at + std::strlen("Xft.dpi:"), nullptr);
                if (dpi >= 144) scale = std::min(8, static_cast<int>((dpi + 48) / 96));
            }
        }
    }
    xcb_disconnect(connection);
    return scale;
}

// Windows enlarges a program that doesn't say it knows about high-resolution
// screens; so does this host, by a whole factor, pixel for pixel. The
// player's own choice (VORLANI_SCALE) comes first, then the desktop's.
int ChooseScale() {
    if (int scale = ScaleFrom(std::getenv("VORLANI_SCALE"))) return scale;
    if (int scale = ScaleFrom(std::getenv("GDK_SCALE"))) return scale;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        if (int scale = ScaleFromXResources()) return scale;
    return 1;
}

}  // namespace

namespace host {

// A real display only: SDL would otherwise fall back to drawing off screen,
// and the game would run where nobody sees it. Asking for a driver by name
// (SDL_VIDEODRIVER) is honoured as it is.
bool Open(std::string* error) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    bool chosen = set("SDL_VIDEODRIVER");
    if (!chosen) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        bool waylandPossible = set("XDG_RUNTIME_DIR") || (wayland && wayland[0] == '/');
        if (!waylandPossible) {
            // Spares the Wayland library's own complaint on standard error.
            if (!set("DISPLAY")) {
                if (error) *error = "DISPLAY is not set and there is no Wayland session";
                return false;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
    }
    // The window surface straight through the windowing system (shared memory
    // on X11), not through a GL texture: cheaper per frame, no vsync.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // On X11 SDL opens the input method, which reads the locale's compose
    // table (thousands of lines in a UTF-8 locale) for typing text, and the
    // game reads no text: an empty table spares that. One the user chose is
    // read as usual. Set before any other thread runs, and left so.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // Opening the display, making the window and loading the picture take
    // some milliseconds; the font configuration is read meanwhile, on a
    // thread of its own.
    platform::PrepareFontFiles();
    const int opened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (opened != 0) {
        if (error) {
            *error = SDL_GetError();
            if (set("DISPLAY")) *error += std::string(" (DISPLAY=") + std::getenv("DISPLAY") + ")";
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (error) *error = "no X11 or Wayland display could be opened";
        SDL_Quit();
        return false;
    }
    S().scale = ChooseScale();
    return true;
}

void ScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w / S().scale;  // in the program's pixels
        *height = mode.h / S().scale;
    } else {
        *width = 1024;
        *height = 768;
    }
}

}  // namespace host

namespace {

// What a window manager is told of a window with a caption, a system menu and
// a close box and nothing else: it can be moved and closed but not sized,
// minimized or maximized; it has a border, a title and a menu; its client
// area stays where the program put it and at its size.
void DescribeToWindowManager(SDL_Window* window, int clientX, int clientY, int clientW, int clientH) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window x11 = info.info.x11.window;

    constexpr unsigned long kFunctions = 1ul << 0, kDecorations = 1ul << 1;
    constexpr unsigned long kFuncMove = 1ul << 2, kFuncClose = 1ul << 5;
    constexpr unsigned long kDecorBorder = 1ul << 1, kDecorTitle = 1ul << 3, kDecorMenu = 1ul << 4;
    unsigned long motif[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                              kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, x11, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif),
                    5);

    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PPosition | PMinSize | PMaxSize | PWinGravity;
        hints->x = clientX;
        hints->y = clientY;
        hints->min_width = hints->max_width = clientW;
        hints->min_height = hints->max_height = clientH;
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(display, x11, hints);
        XFree(hints);
    }
    XFlush(display);
}

}  // namespace

namespace host {

int CreateWindow(const char* caption, int clientX, int clientY, int clientW, int clientH) {
    Sdl& s = S();
    const int k = s.scale;
    const int width = (clientW > 0 ? clientW : 1) * k, height = (clientH > 0 ? clientH : 1) * k;
    SDL_Window* window =
        SDL_CreateWindow(caption ? caption : "", clientX * k, clientY * k, width, height, SDL_WINDOW_HIDDEN);
    if (!window) return 0;
    DescribeToWindowManager(window, clientX * k, clientY * k, width, height);
    int id = s.nextId++;
    s.windows[id] = HostWindow{window, clientW, clientH, {}};
    s.bySdlId[SDL_GetWindowID(window)] = id;
    s.newest = id;
    return id;
}

}  // namespace host

namespace {

// A surface that takes our pixels as they are, 0x00RRGGBB.
bool DirectFormat(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

namespace host {

void ShowWindow(int window, bool show) {
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return;
    if (show) {
        SDL_ShowWindow(it->second.window);
        // Black until the first frame, as a fresh window's client area.
        if (SDL_Surface* surface = SDL_GetWindowSurface(it->second.window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(it->second.window);
        }
        it->second.stale = true;
    } else {
        SDL_HideWindow(it->second.window);
    }
}

void DestroyWindow(int window) {
    Sdl& s = S();
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return;
    s.bySdlId.erase(SDL_GetWindowID(it->second.window));
    SDL_DestroyWindow(it->second.window);
    s.windows.erase(it);
    if (s.newest == window) s.newest = s.windows.empty() ? 0 : s.windows.begin()->first;
}

// Straight into the window's own surface and out: no renderer, so nothing
// waits for the display's refresh. Only the rows that changed go to the
// display, so a frame like the last costs nothing here.
void Present(int window, const Pixels& client, int firstRow, int endRow) {
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return;
    HostWindow& w = it->second;
    const int k = S().scale;
    const int width = std::min(w.width, client.width);
    const int rows = client.width > 0 ? static_cast<int>(client.data.size() / static_cast<size_t>(client.width)) : 0;
    const int height = std::min({w.height, client.height, rows});
    if (w.stale) {
        firstRow = 0;
        endRow = height;
    }
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, height);
    if (width <= 0 || firstRow >= endRow) return;

    w.stale = true;  // until these rows are on the surface
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface || surface->w < width * k || surface->h < height * k) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const bool direct = DirectFormat(surface);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint32_t> wide(k > 1 ? static_cast<size_t>(width) * k : 0);
    for (int y = firstRow; y < endRow; ++y) {
        const uint32_t* row = client.data.data() + static_cast<size_t>(y) * client.width;
        if (k > 1) {
            for (int x = 0; x < width; ++x) std::fill_n(wide.data() + static_cast<size_t>(x) * k, k, row[x]);
            row = wide.data();
        }
        for (int copy = 0; copy < k; ++copy) {
            Uint8* out = static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y * k + copy) * surface->pitch;
            if (direct)
                std::memcpy(out, row, rowBytes * k);
            else
                SDL_ConvertPixels(width * k, 1, SDL_PIXELFORMAT_RGB888, row, width * k * 4, surface->format->format,
                                  out, surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    w.stale = false;
    SDL_Rect changed{0, firstRow * k, width * k, (endRow - firstRow) * k};
    SDL_UpdateWindowSurfaceRects(w.window, &changed, 1);
}

// Reading the display's connection is a system call or several, and the
// program asks for events many times a pass, so the connection is read at
// most once a millisecond; what SDL has queued already is taken every time.
bool PollEvent(Event* event) {
    Sdl& s = S();
    Uint32 now = SDL_GetTicks();
    if (!s.pumped || now != s.pumpedAt) {
        SDL_PumpEvents();
        s.pumpedAt = now;
        s.pumped = true;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (Convert(e, event)) return true;
    return false;
}

// SDL_WaitEventTimeout with no event record leaves the event in the queue.
void WaitEvent(uint32_t timeoutMs) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
    S().pumped = false;
}

void Wake() {}  // one thread: whatever was queued is seen before the next wait

void OnReset(void (*)()) {}  // a real machine is never replaced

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

// From the machine's start, so each launch seeds its deal differently.
uint32_t Milliseconds() { return MachineMilliseconds(); }

void Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void PlaySound(const char*, uint32_t, std::shared_ptr<const Sound> sound) {
    Sdl& s = S();
    if (!sound) {
        if (s.audio) SDL_ClearQueuedAudio(s.audio);
        return;
    }
    OpenAudio();
    if (!s.audio) return;  // no device: the game goes on in silence
    SDL_ClearQueuedAudio(s.audio);
    if (!sound->samples.empty())
        SDL_QueueAudio(s.audio, sound->samples.data(), static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
}

void Exit(unsigned code) {
    std::fflush(nullptr);
    SDL_Quit();
    std::exit(static_cast<int>(code));
}

}  // namespace host

int main(int, char**) {
    std::string error;
    if (!host::Open(&error)) {
        std::fprintf(stderr, "vorlani: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
