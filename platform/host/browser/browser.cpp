// The browser host: every top-level window a canvas on the page, the page's
// mouse and keys, Web Audio for sound. What touches
// the page is in page.js; this half keeps the program's side.
//
// The program's loop blocks as it does on the desktop. Built with ASYNCIFY,
// a wait hands the browser its turn and comes back when the time is up (Sleep)
// or input arrives (WaitEvent); a loop that never waits (a button held down
// skips the game's pause) is given a short turn now and then by PollEvent, so
// the page keeps drawing and the release can come in. That starts with the
// first frame: before it there is nothing to draw or take in, and a turn
// would only hold the frame back.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform.h"

extern "C" {
int vorlani_web_open();
void vorlani_web_screen_size(int* width, int* height);
int vorlani_web_create_window(const char* caption, int width, int height);
void vorlani_web_show_window(int window, int show);
void vorlani_web_destroy_window(int window);
void vorlani_web_present(int window, const uint32_t* rgba, int width, int height);
int vorlani_web_poll(int* event);
int vorlani_web_turn_due();
void vorlani_web_yield();
void vorlani_web_wait(uint32_t milliseconds, int untilInput);
void vorlani_web_procedure();
int vorlani_web_key_down(int virtualKey);
uint32_t vorlani_web_milliseconds();
void vorlani_web_play(const int16_t* samples, uint32_t count);
void vorlani_web_exit(uint32_t code, int frames);
int vorlani_web_file_coming(const char* path);
}

namespace {

struct HostWindow {
    int width = 0, height = 0;
    bool stale = true;           // the canvas may not show the client: the next frame goes whole
    std::vector<uint32_t> rgba;  // the client pixels as the canvas takes them
};

struct Arrival {
    std::string path;
    void (*then)(const char* path);
};

struct Web {
    std::map<int, HostWindow> windows;
    int frames = 0;
    std::vector<Arrival> awaited;  // files on their way that someone waits for
};

// The host's one state: the program has one page.
Web& Page() {
    static Web web;
    return web;
}

// 0x00RRGGBB to the canvas's bytes R, G, B, A in memory order.
inline uint32_t CanvasPixel(uint32_t p) { return 0xFF000000u | host::SwapRedBlue(p); }

// Tells whoever waits for a file that has come (or is known not to) since it asked.
void TellArrivals() {
    std::vector<Arrival>& awaited = Page().awaited;
    for (size_t i = 0; i < awaited.size();) {
        if (vorlani_web_file_coming(awaited[i].path.c_str())) {
            ++i;
            continue;
        }
        Arrival done = awaited[i];
        awaited.erase(awaited.begin() + static_cast<std::ptrdiff_t>(i));
        done.then(done.path.c_str());
    }
}

}  // namespace

namespace host {

bool Open(std::string* error, void (*meanwhile)()) {
    if (meanwhile) meanwhile();
    if (vorlani_web_open()) return true;
    if (error) *error = "there is no page to show the game on";
    return false;
}

void ScreenSize(int* width, int* height) { vorlani_web_screen_size(width, height); }

// The page places the canvas itself, so the position is not used.
int CreateWindow(const char* caption, int, int, int clientW, int clientH) {
    int width = clientW > 0 ? clientW : 1, height = clientH > 0 ? clientH : 1;
    int id = vorlani_web_create_window(caption ? caption : "", width, height);
    if (id) Page().windows[id] = HostWindow{width, height, true, {}};
    return id;
}

void ShowWindow(int window, bool show) {
    auto it = Page().windows.find(window);
    if (it == Page().windows.end()) return;
    vorlani_web_show_window(window, show ? 1 : 0);
    if (show) it->second.stale = true;  // shown black
}

void DestroyWindow(int window) {
    if (Page().windows.erase(window)) vorlani_web_destroy_window(window);
}

// Only the rows that changed are converted, and a frame that shows what the
// canvas shows already is not sent at all: the game presents about a hundred
// a second, most of them the same.
void Present(int window, const Pixels& client, int firstRow, int endRow) {
    auto it = Page().windows.find(window);
    if (it == Page().windows.end()) return;
    HostWindow& w = it->second;
    const host::PresentRows span = host::RowsToPresent(w.width, w.height, client, firstRow, endRow, w.stale);
    const int width = span.width, height = span.height;
    if (width <= 0 || height <= 0) return;
    ++Page().frames;
    firstRow = span.first;
    endRow = span.end;
    if (firstRow >= endRow) return;
    w.stale = false;
    w.rgba.resize(static_cast<size_t>(width) * height);
    for (int y = firstRow; y < endRow; ++y) {
        const uint32_t* from = client.data.data() + static_cast<size_t>(y) * client.width;
        uint32_t* to = w.rgba.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) to[x] = CanvasPixel(from[x]);
    }
    vorlani_web_present(window, w.rgba.data(), width, height);
}

bool PollEvent(Event* event) {
    if (Page().frames > 0 && vorlani_web_turn_due()) vorlani_web_yield();
    if (!Page().awaited.empty()) TellArrivals();
    int e[6];
    if (!vorlani_web_poll(e)) return false;
    *event = Event{static_cast<EventKind>(e[0]), e[1], e[2], e[3], e[4], e[5]};
    return true;
}

// The page's input is all events, whatever the pointer is over; a wait with
// no limit sets no timer. The program's own Wake ends the next wait at once.
static bool woken = false;
void WaitEvent(uint32_t timeoutMs) {
    if (!woken) vorlani_web_wait(timeoutMs, 1);
    woken = false;
}

// One thread: the program's Wake comes before its next wait, which it ends.
void Wake() { woken = true; }

void BeforeWindowProcedure() { vorlani_web_procedure(); }

bool KeyDown(int virtualKey) { return vorlani_web_key_down(virtualKey) != 0; }

uint32_t Milliseconds() { return vorlani_web_milliseconds(); }

void Sleep(uint32_t milliseconds) { vorlani_web_wait(milliseconds, 0); }

void PlaySound(std::shared_ptr<const Sound> sound) {
    if (!sound || sound->samples.empty()) {
        vorlani_web_play(nullptr, 0);
        return;
    }
    vorlani_web_play(sound->samples.data(), static_cast<uint32_t>(sound->samples.size()));
}

// A file the page is still fetching: `then` runs in PollEvent once it is in
// the page's table or known not to come (platform/host/browser/files.js),
// which also ends a wait for input then.
bool WhenFileArrives(const char* path, void (*then)(const char* path)) {
    if (!vorlani_web_file_coming(path)) return false;
    Page().awaited.push_back(Arrival{path, then});
    return true;
}

void Exit(unsigned code) {
    std::fflush(nullptr);
    vorlani_web_exit(code, Page().frames);
    emscripten_force_exit(static_cast<int>(code));  // unwinds the program's stack; never returns
    for (;;) vorlani_web_wait(1u << 30, 0);
}

}  // namespace host
