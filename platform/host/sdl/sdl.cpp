// The SDL2 host: a real window per top-level window, the mouse and keyboard,
// the audio device. What it tells or asks the X server itself is in
// x11.cpp.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/sdl/quiet.h"
#include "host/sdl/x11.h"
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
    bool audioLost = false;  // a sound output that played went away
    SDL_AudioDeviceID audio = 0;
    bool buttonsKnown = false;
    Uint32 buttonsAt = 0, buttonsMask = 0;
    bool pumped = false;
    Uint32 pumpedAt = 0;
    int scale = 1;               // screen pixels per program pixel, each way
    const char* scaleFrom = "";  // who asked for it: VORLANI_SCALE, GDK_SCALE or Xft.dpi
};

// The host's one state: the program has one desktop.
Sdl& Desktop() {
    static Sdl sdl;
    return sdl;
}

// The buttons wherever the pointer is. Asking the display costs a round trip,
// and the game asks up to nine times a pass, so one answer serves for the
// millisecond it was given in; a button event seen since asks again.
Uint32 GlobalButtons() {
    Sdl& s = Desktop();
    Uint32 now = SDL_GetTicks();
    if (!s.buttonsKnown || now != s.buttonsAt) {
        s.buttonsMask = SDL_GetGlobalMouseState(nullptr, nullptr);
        s.buttonsAt = now;
        s.buttonsKnown = true;
    }
    return s.buttonsMask;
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

int WindowOf(Uint32 sdlId) {
    auto it = Desktop().bySdlId.find(sdlId);
    return it == Desktop().bySdlId.end() ? 0 : it->second;
}

// One SDL event as ours; false for events the program doesn't see.
bool Convert(const SDL_Event& in, host::Event* out) {
    *out = host::Event{};
    switch (in.type) {
        case SDL_MOUSEMOTION:
            out->kind = host::EventKind::MouseMove;
            out->window = WindowOf(in.motion.windowID);
            out->x = in.motion.x / Desktop().scale;
            out->y = in.motion.y / Desktop().scale;
            out->buttons = ButtonFlags(in.motion.state);
            return out->window != 0;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind = in.type == SDL_MOUSEBUTTONDOWN ? host::EventKind::ButtonDown : host::EventKind::ButtonUp;
            out->window = WindowOf(in.button.windowID);
            out->x = in.button.x / Desktop().scale;
            out->y = in.button.y / Desktop().scale;
            out->key = ButtonKey(in.button.button);
            out->buttons = ButtonFlags(SDL_GetMouseState(nullptr, nullptr));
            Desktop().buttonsKnown = false;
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
            out->window = Desktop().newest;
            return out->window != 0;
        default: return false;
    }
}

// The sound output opens for the first sound. Where there is none then, the
// game stays silent. One that goes away later (a sound server restarted, a
// device unplugged) is let go at the next sound, which opens the output
// afresh, once; each sound after that tries once more until one opens. The
// lost device is not closed: closing waits for SDL's audio thread to drain,
// some 50 ms the frame would stall for. It stays, silent, until the end.
void OpenAudio() {
    Sdl& s = Desktop();
    if (s.audio && SDL_GetAudioDeviceStatus(s.audio) == SDL_AUDIO_STOPPED) {
        std::fprintf(stderr,
                     "vorlani: lost the sound output; the game plays on and tries it again at its next sound\n");
        s.audio = 0;
        s.audioLost = true;
    }
    if (s.audio || (s.audioTried && !s.audioLost)) return;
    if (!s.audioTried) {
        s.audioTried = true;
        host::quiet::QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    }
    SDL_AudioSpec want{};
    want.freq = host::kSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = host::kSoundChannels;
    want.samples = 1024;
    SDL_AudioSpec have{};
    s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    if (s.audio) {
        SDL_PauseAudioDevice(s.audio, 0);
        s.audioLost = false;
    }
}

// A whole number from 1 to 8 in `value`, or 0.
int ScaleFrom(const char* value) {
    if (!value || !*value) return 0;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    return (*end == '\0' && n >= 1 && n <= 8) ? static_cast<int>(n) : 0;
}

// The desktop's scale: GDK_SCALE, then the X resources' text resolution.
int DesktopScale() {
    Sdl& s = Desktop();
    if (int scale = ScaleFrom(std::getenv("GDK_SCALE"))) {
        s.scaleFrom = "GDK_SCALE";
        return scale;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        if (int scale = host::x11::ScaleFromXResources()) {
            s.scaleFrom = "Xft.dpi";
            return scale;
        }
    return 1;
}

// Windows enlarges a program that doesn't say it knows about high-resolution
// screens; so does this host, by a whole factor, pixel for pixel. The
// player's own choice (VORLANI_SCALE) comes first, then the desktop's; a
// choice the player got wrong is said, with what is used instead.
int ChooseScale() {
    const char* own = std::getenv("VORLANI_SCALE");
    if (int scale = ScaleFrom(own)) {
        Desktop().scaleFrom = "VORLANI_SCALE";
        return scale;
    }
    const int scale = DesktopScale();
    if (own)
        std::fprintf(stderr, "vorlani: VORLANI_SCALE=\"%s\" is not a whole number from 1 to 8; using %d\n", own, scale);
    return scale;
}

// The largest scale up to `scale` at which a client area of width x height
// (the program's pixels) fits a screen of screenW x screenH; 1 at least.
int FittingScale(int scale, int width, int height, int screenW, int screenH) {
    while (scale > 1 && (width * scale > screenW || height * scale > screenH)) --scale;
    return scale;
}

// Where a client area `size` long, put at `at` at scale `from`, goes at
// scale `to` (screen pixels): its middle stays where it was, and all of it
// within the screen.
int PlaceAtScale(int at, int size, int from, int to, int screen) {
    const int left = from == to ? at * to : (2 * at + size) * from / 2 - size * to / 2;
    return std::clamp(left, 0, std::max(0, screen - size * to));
}

// The program's first window sets the scale for good: one that would not fit
// the screen brings it down to the largest that fits, said in one line.
// Enlarged, it is kept within the screen, as the program placed it for a
// screen it saw smaller. At the program's own size nothing changes.
void FitScaleToScreen(int* x, int* y, int clientX, int clientY, int clientW, int clientH) {
    Sdl& s = Desktop();
    const int k = s.scale;
    *x = clientX * k;
    *y = clientY * k;
    SDL_DisplayMode mode;
    if (k == 1 || SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    const int fits = FittingScale(k, clientW, clientH, mode.w, mode.h);
    if (fits != k)
        std::fprintf(stderr, "vorlani: at scale %d (%s) the window, %dx%d, does not fit the %dx%d screen; using %d\n",
                     k, s.scaleFrom, clientW * k, clientH * k, mode.w, mode.h, fits);
    *x = PlaceAtScale(clientX, clientW, k, fits, mode.w);
    *y = PlaceAtScale(clientY, clientH, k, fits, mode.h);
    s.scale = fits;
}

// A surface that takes our pixels as they are, 0x00RRGGBB.
bool DirectFormat(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

namespace host {

// A real display only: SDL would otherwise fall back to drawing off screen,
// and the game would run where nobody sees it. Asking for a driver by name
// (SDL_VIDEODRIVER) is honoured as it is.
bool Open(std::string* error, void (*meanwhile)()) {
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
                if (error) *error = "cannot open a display: DISPLAY is not set and there is no Wayland session";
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
    quiet::SoundServerNotesToSystemLog();
    // Opening the display, making the window and loading the picture take
    // some milliseconds: what can go on alongside starts now (the font
    // configuration is read on a thread of its own).
    if (meanwhile) meanwhile();
    x11::PassOverWakeUpsOfGoneWindows();
    const int opened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (opened != 0) {
        if (error) {
            *error = std::string("cannot open a display: ") + SDL_GetError();
            if (set("DISPLAY")) *error += std::string(" (DISPLAY=") + std::getenv("DISPLAY") + ")";
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (error) *error = "cannot open a display: no X11 or Wayland display could be opened";
        SDL_Quit();
        return false;
    }
    if (driver && std::strcmp(driver, "x11") == 0) x11::EndOnLostDisplay();
    Desktop().scale = ChooseScale();
    return true;
}

void ScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w / Desktop().scale;  // in the program's pixels
        *height = mode.h / Desktop().scale;
    } else {
        *width = 1024;
        *height = 768;
    }
}

int CreateWindow(const char* caption, int clientX, int clientY, int clientW, int clientH) {
    Sdl& s = Desktop();
    int x = clientX * s.scale, y = clientY * s.scale;  // on the screen
    if (s.nextId == 1) FitScaleToScreen(&x, &y, clientX, clientY, clientW, clientH);
    const int k = s.scale;
    const int width = (clientW > 0 ? clientW : 1) * k, height = (clientH > 0 ? clientH : 1) * k;
    SDL_Window* window = SDL_CreateWindow(caption ? caption : "", x, y, width, height, SDL_WINDOW_HIDDEN);
    if (!window) return 0;
    x11::DescribeToWindowManager(window, x, y, width, height);
    int id = s.nextId++;
    s.windows[id] = HostWindow{window, clientW, clientH, {}};
    s.bySdlId[SDL_GetWindowID(window)] = id;
    s.newest = id;
    return id;
}

void ShowWindow(int window, bool show) {
    auto it = Desktop().windows.find(window);
    if (it == Desktop().windows.end()) return;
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
    Sdl& s = Desktop();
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
    auto it = Desktop().windows.find(window);
    if (it == Desktop().windows.end()) return;
    HostWindow& w = it->second;
    const int k = Desktop().scale;
    const host::PresentRows span = host::RowsToPresent(w.width, w.height, client, firstRow, endRow, w.stale);
    const int width = span.width, height = span.height;
    firstRow = span.first;
    endRow = span.end;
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
    Sdl& s = Desktop();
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
    Desktop().pumped = false;
}

void Wake() {}  // one thread: whatever was queued is seen before the next wait

void BeforeWindowProcedure() {}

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

void PlaySound(std::shared_ptr<const Sound> sound) {
    Sdl& s = Desktop();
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

bool WhenFileArrives(const char*, void (*)(const char*)) { return false; }  // a file is on the disk or not

void Exit(unsigned code) {
    std::fflush(nullptr);
    SDL_Quit();
    std::exit(static_cast<int>(code));
}

}  // namespace host
