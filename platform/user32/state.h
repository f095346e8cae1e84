// What user32's files share: the classes, the windows, the thread's message
// queue and the key state, in one state. The headless host's Reset (a new
// machine) drops all of it but the classes, which are the program's.
//
// Windows are looked up by handle in a table and never reached through the
// handle's value itself. Handle values are never reused, so a handle of a
// destroyed window (or a made-up one) simply fails the lookup.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/util.h"
#include "gdi32/gdi32.h"

namespace platform::user32 {

// The classic metrics of a fixed-frame window with a caption.
constexpr int kCaption = 19;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;

// Each of the thread's queues, posted messages and input, holds at most this
// many: the real posted queue's limit, which input shares.
constexpr size_t kMaxQueued = 10000;

struct WindowClass {
    std::string name;
    WORD atom;
    WNDCLASSA record;
};

// A window is its DC's observer: its new rows arrive in RowsChanged
// (window.cpp), the one place they pass on their way to the host. The DC
// goes before the window does.
struct Window final : platform::ClientObserver {
    void RowsChanged(int firstRow, int endRow) override;

    WNDPROC proc = nullptr;
    RECT outer{};  // screen coordinates
    int clientX = 0, clientY = 0;
    host::Pixels client;
    HDC dc = nullptr;
    int hostWindow = 0;
    bool shown = false;
    bool destroying = false;
    bool hasUpdate = false;
    RECT update{};  // bounding box of the update region, client coordinates
};

struct User32 {
    // Windows (window.cpp).
    std::map<std::string, WindowClass> classes;  // by lower-case name
    WORD nextAtom = 0xC000;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<uintptr_t> order;  // live windows, oldest first
    std::map<int, uintptr_t> byHost;
    uintptr_t active = 0;
    std::vector<HDC> screenDCs;
    // The queue and input (queue.cpp).
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    WPARAM quitCode = 0;
    bool pressedSince[256] = {};
    bool seenDown[256] = {};
    bool altDown = false;            // VK_MENU, as its key events went
    int pointerX = 0, pointerY = 0;  // screen position of the last pointer event
};

// The thread's one state (state.cpp).
User32& State();

inline HWND HandleOf(uintptr_t value) { return reinterpret_cast<HWND>(value); }

inline Window* Find(HWND handle) {
    User32& u = State();
    auto it = u.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == u.windows.end() ? nullptr : it->second.get();
}

// The one call of a window procedure. It stays a function of its own: the
// browser build names it as the one call through a pointer that a wait can
// happen under (host/browser/link-settings.cmake), and fails if it is gone.
[[gnu::noinline]] inline LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(handle);
    if (!w || !w->proc) return 0;
    host::BeforeWindowProcedure();
    return w->proc(handle, message, wParam, lParam);
}

inline LPARAM PackPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A key message's flags: Alt held (the context code), the key down before,
// the key going up; each with a repeat count of 1.
constexpr LPARAM kAltDown = 0x20000000;
constexpr LPARAM kKeyGoingUp = static_cast<LPARAM>(0xC0000000u);

// Drops what is queued for a window that goes (queue.cpp).
void ForgetMessagesOf(HWND window);

}  // namespace platform::user32
