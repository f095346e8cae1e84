// The SDL host's display and process: opening the display, its size, the
// clock, sleeping and the end.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/clock.h"
#include "host/host.h"
#include "host/sdl/desktop.h"
#include "host/sdl/quiet.h"
#include "host/sdl/x11.h"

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
    if (driver && std::strcmp(driver, "x11") == 0) {
        x11::EndOnLostDisplay();
        sdl::WatchButtonsEverywhere();
    }
    sdl::ChooseScale();
    return true;
}

void ScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w / sdl::Scale();  // in the program's pixels
        *height = mode.h / sdl::Scale();
    } else {
        *width = 1024;
        *height = 768;
    }
}

void BeforeWindowProcedure() {}

// From the machine's start, so each launch seeds its deal differently.
uint32_t Milliseconds() { return MachineMilliseconds(); }

void Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

bool WhenFileArrives(const char*, void (*)(const char*)) { return false; }  // a file is on the disk or not

void Exit(unsigned code) {
    std::fflush(nullptr);
    // A sound thread still in SDL (a sound server that doesn't answer) would
    // race SDL's end: the process ends without it.
    if (!sdl::EndSound()) std::_Exit(static_cast<int>(code));
    SDL_Quit();
    std::exit(static_cast<int>(code));
}

}  // namespace host
