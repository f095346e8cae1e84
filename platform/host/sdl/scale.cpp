// The scale the SDL host shows the program at (desktop.h). Windows enlarges
// a program that doesn't say it knows about high-resolution screens; so does
// this host, by a whole factor, pixel for pixel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sdl/desktop.h"
#include "host/sdl/x11.h"

namespace host::sdl {
namespace {

int scale = 1;               // screen pixels per program pixel, each way
const char* scaleFrom = "";  // who asked for it: VORLANI_SCALE, GDK_SCALE or Xft.dpi

// A whole number from 1 to 8 in `value`, or 0.
int ScaleFrom(const char* value) {
    if (!value || !*value) return 0;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    return (*end == '\0' && n >= 1 && n <= 8) ? static_cast<int>(n) : 0;
}

// The desktop's scale: GDK_SCALE, then the X resources' text resolution.
int DesktopScale() {
    if (int chosen = ScaleFrom(std::getenv("GDK_SCALE"))) {
        scaleFrom = "GDK_SCALE";
        return chosen;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        if (int chosen = x11::ScaleFromXResources()) {
            scaleFrom = "Xft.dpi";
            return chosen;
        }
    return 1;
}

// The largest scale up to `k` at which a client area of width x height
// (the program's pixels) fits a screen of screenW x screenH; 1 at least.
int FittingScale(int k, int width, int height, int screenW, int screenH) {
    while (k > 1 && (width * k > screenW || height * k > screenH)) --k;
    return k;
}

// Where a client area `size` long, put at `at` at scale `from`, goes at
// scale `to` (screen pixels): its middle stays where it was, and all of it
// within the screen.
int PlaceAtScale(int at, int size, int from, int to, int screen) {
    const int left = from == to ? at * to : (2 * at + size) * from / 2 - size * to / 2;
    return std::clamp(left, 0, std::max(0, screen - size * to));
}

}  // namespace

int Scale() { return scale; }

// The player's own choice (VORLANI_SCALE) comes first, then the desktop's;
// a choice the player got wrong is said, with what is used instead.
void ChooseScale() {
    const char* own = std::getenv("VORLANI_SCALE");
    if (int chosen = ScaleFrom(own)) {
        scaleFrom = "VORLANI_SCALE";
        scale = chosen;
        return;
    }
    scale = DesktopScale();
    if (own)
        std::fprintf(stderr, "vorlani: VORLANI_SCALE=\"%s\" is not a whole number from 1 to 8; using %d\n", own, scale);
}

// A window that would not fit the screen brings the scale down to the
// largest that fits, said in one line. Enlarged, it is kept within the
// screen, as the program placed it for a screen it saw smaller. At the
// program's own size nothing changes.
void FitScaleToScreen(int* x, int* y, int clientX, int clientY, int clientW, int clientH) {
    const int k = scale;
    *x = clientX * k;
    *y = clientY * k;
    SDL_DisplayMode mode;
    if (k == 1 || SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    const int fits = FittingScale(k, clientW, clientH, mode.w, mode.h);
    if (fits != k)
        std::fprintf(stderr, "vorlani: at scale %d (%s) the window, %dx%d, does not fit the %dx%d screen; using %d\n",
                     k, scaleFrom, clientW * k, clientH * k, mode.w, mode.h, fits);
    *x = PlaceAtScale(clientX, clientW, k, fits, mode.w);
    *y = PlaceAtScale(clientY, clientH, k, fits, mode.h);
    scale = fits;
}

}  // namespace host::sdl
