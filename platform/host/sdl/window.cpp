// The SDL host's windows: a real window for each of the program's, and the
// frames put into its surface.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "host/sdl/desktop.h"
#include "host/sdl/x11.h"

namespace {

struct HostWindow {
    SDL_Window* window = nullptr;
    int width = 0, height = 0;  // the client area in the program's pixels
    bool stale = false;         // the screen may not show the client: the next frame goes whole
};

struct Windows {
    std::unordered_map<int, HostWindow> byId;
    std::unordered_map<Uint32, int> bySdlId;
    int nextId = 1;
    int newest = 0;
};

Windows windows;

HostWindow* Find(int window) {
    auto it = windows.byId.find(window);
    return it == windows.byId.end() ? nullptr : &it->second;
}

// A surface that takes our pixels as they are, 0x00RRGGBB.
bool DirectFormat(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

namespace host::sdl {

int WindowOf(Uint32 sdlId) {
    auto it = windows.bySdlId.find(sdlId);
    return it == windows.bySdlId.end() ? 0 : it->second;
}

int NewestWindow() { return windows.newest; }

}  // namespace host::sdl

namespace host {

// The program's first window sets the scale for good (scale.cpp).
int CreateWindow(const char* caption, int clientX, int clientY, int clientW, int clientH) {
    int x = clientX * sdl::Scale(), y = clientY * sdl::Scale();  // on the screen
    if (windows.nextId == 1) sdl::FitScaleToScreen(&x, &y, clientX, clientY, clientW, clientH);
    const int k = sdl::Scale();
    const int width = (clientW > 0 ? clientW : 1) * k, height = (clientH > 0 ? clientH : 1) * k;
    SDL_Window* window = SDL_CreateWindow(caption ? caption : "", x, y, width, height, SDL_WINDOW_HIDDEN);
    if (!window) return 0;
    x11::DescribeToWindowManager(window, x, y, width, height);
    int id = windows.nextId++;
    windows.byId[id] = HostWindow{window, clientW, clientH, {}};
    windows.bySdlId[SDL_GetWindowID(window)] = id;
    windows.newest = id;
    return id;
}

void ShowWindow(int window, bool show) {
    HostWindow* w = Find(window);
    if (!w) return;
    if (show) {
        SDL_ShowWindow(w->window);
        // Black until the first frame, as a fresh window's client area.
        if (SDL_Surface* surface = SDL_GetWindowSurface(w->window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(w->window);
        }
        w->stale = true;
    } else {
        SDL_HideWindow(w->window);
    }
}

void DestroyWindow(int window) {
    HostWindow* w = Find(window);
    if (!w) return;
    windows.bySdlId.erase(SDL_GetWindowID(w->window));
    SDL_DestroyWindow(w->window);
    windows.byId.erase(window);
    if (windows.newest == window) windows.newest = windows.byId.empty() ? 0 : windows.byId.begin()->first;
}

// Straight into the window's own surface and out: no renderer, so nothing
// waits for the display's refresh. Only the rows that changed go to the
// display, so a frame like the last costs nothing here.
void Present(int window, const Pixels& client, int firstRow, int endRow) {
    HostWindow* found = Find(window);
    if (!found) return;
    HostWindow& w = *found;
    const int k = sdl::Scale();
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

}  // namespace host
