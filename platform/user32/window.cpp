// user32's windows: classes and top-level windows (create, show, destroy,
// where they are), over the host's windows. Their DCs and painting are
// painting.cpp's, the default window procedure defwnd.cpp's, the system
// metrics, icons and cursors metrics.cpp's, the message queue and input
// queue.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/rest.h"
#include "common/watch.h"
#include "gdi32/gdi32.h"
#include "user32/state.h"

using namespace platform::user32;

namespace {

constexpr int kMaxClientSide = 16384;

uintptr_t nextHandle = 0x00010010;  // never reset: old handles stay dead

// A new machine (the headless host's Reset) has no windows, DCs or input;
// the classes are the program's, not the machine's: they stay.
void DropEverything() {
    User32& u = State();
    for (auto& entry : u.windows)
        if (entry.second->dc) platform::DestroyWindowDC(entry.second->dc);
    for (HDC dc : u.screenDCs) platform::DestroyWindowDC(dc);
    std::map<std::string, WindowClass> classes = std::move(u.classes);
    WORD nextAtom = u.nextAtom;
    u = User32();
    u.classes = std::move(classes);
    u.nextAtom = nextAtom;
}
[[maybe_unused]] const bool dropping = [] {
    platform::watch::OnReplace(DropEverything);
    return true;
}();

bool IsAtom(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

WindowClass* FindClass(const char* name) {
    User32& u = State();
    if (!name) return nullptr;
    if (IsAtom(name)) {
        WORD atom = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
        for (auto& entry : u.classes)
            if (entry.second.atom == atom) return &entry.second;
        return nullptr;
    }
    auto it = u.classes.find(platform::Lower(name));
    return it == u.classes.end() ? nullptr : &it->second;
}

// Where a window is, as WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED tell it.
WINDOWPOS PositionOf(HWND handle, const Window& w, UINT flags) {
    return WINDOWPOS{handle,
                     nullptr,
                     static_cast<int>(w.outer.left),
                     static_cast<int>(w.outer.top),
                     static_cast<int>(w.outer.right - w.outer.left),
                     static_cast<int>(w.outer.bottom - w.outer.top),
                     flags};
}

void SendPosChange(HWND handle, UINT flags) {
    Window* w = Find(handle);
    if (!w) return;
    WINDOWPOS pos = PositionOf(handle, *w, flags);
    Send(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    Send(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void Deactivate(uintptr_t value, bool appToo) {
    HWND handle = HandleOf(value);
    Send(handle, WM_NCACTIVATE, FALSE, 0);
    Send(handle, WM_ACTIVATE, WA_INACTIVE, 0);
    if (appToo) Send(handle, WM_ACTIVATEAPP, FALSE, 0);
    Send(handle, WM_KILLFOCUS, 0, 0);
}

// A window the platform can't make. A program that ends for want of it has
// no way to tell the player why, so the platform says it on one line of
// standard error. A window procedure refusing its own creation is the
// program's choice and says nothing.
HWND CannotCreate(LPCSTR windowName, const std::string& why) {
    std::fprintf(stderr, "vorlani: cannot create the window \"%s\": %s\n", windowName ? windowName : "", why.c_str());
    return nullptr;
}

std::string ClassName(LPCSTR name) {
    if (!name) return "(none)";
    if (IsAtom(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return name;
}

// Lets go of what a window holds below user32: its DC and its host window.
void ReleaseHostParts(Window& w) {
    if (w.dc) platform::DestroyWindowDC(w.dc);
    if (w.hostWindow) {
        host::DestroyWindow(w.hostWindow);
        State().byHost.erase(w.hostWindow);
    }
}

// Takes a window out of the tables: its handle is dead from here on.
void Unlist(uintptr_t value) {
    User32& u = State();
    u.windows.erase(value);
    u.order.erase(std::remove(u.order.begin(), u.order.end(), value), u.order.end());
}

// A window whose creation fails: it gets its WM_NCDESTROY, as the real one
// does, and is gone.
HWND Unmake(HWND handle) {
    Send(handle, WM_NCDESTROY, 0, 0);
    Unlist(reinterpret_cast<uintptr_t>(handle));
    return nullptr;
}

}  // namespace

// Where a window's new rows arrive, from its DC (gdi32.h): the rows
// [firstRow, endRow) of the client that may differ from what the host shows.
// Rows that differ are a new frame, which keeps the program from resting.
void Window::RowsChanged(int firstRow, int endRow) {
    if (firstRow < endRow) platform::rest::Report(platform::rest::Activity::Frame);
    host::Present(hostWindow, client, firstRow, endRow);
}

// ---------------------------------------------------------------- classes

WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (IsAtom(windowClass->lpszClassName) || !*windowClass->lpszClassName) return 0;
    User32& u = State();
    std::string key = platform::Lower(windowClass->lpszClassName);
    if (u.classes.count(key) || u.nextAtom == 0xFFFF) return 0;  // the first registration stays
    WindowClass c{windowClass->lpszClassName, u.nextAtom++, *windowClass};
    c.record.lpszClassName = nullptr;  // the caller's strings aren't kept
    c.record.lpszMenuName = nullptr;
    u.classes.emplace(key, c);
    return c.atom;
}

// ---------------------------------------------------------------- windows

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass* c = FindClass(className);
    if (!c) return CannotCreate(windowName, "no window class \"" + ClassName(className) + "\" is registered");
    if (parent && !Find(parent)) return CannotCreate(windowName, "its parent is not a window");
    User32& u = State();

    // A top-level window always has a caption.
    style |= WS_CAPTION | WS_CLIPSIBLINGS;
    exStyle |= WS_EX_WINDOWEDGE;
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto window = std::make_unique<Window>();
    Window& w = *window;
    w.proc = c->record.lpfnWndProc;
    w.outer = RECT{x, y, x + width, y + height};
    w.clientX = x + kFixedFrame;
    w.clientY = y + kFixedFrame + kCaption;
    w.client.width = std::min(std::max(width - 2 * kFixedFrame, 0), kMaxClientSide);
    w.client.height = std::min(std::max(height - 2 * kFixedFrame - kCaption, 0), kMaxClientSide);
    w.client.data.assign(static_cast<size_t>(w.client.width) * w.client.height, 0);

    uintptr_t value = nextHandle;
    nextHandle += 4;
    HWND handle = HandleOf(value);
    u.windows.emplace(value, std::move(window));
    u.order.push_back(value);

    std::string caption = windowName ? windowName : "";
    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    MINMAXINFO limits{};
    int screenW = 0, screenH = 0;
    host::ScreenSize(&screenW, &screenH);
    limits.ptMaxSize = POINT{screenW + 2 * kFixedFrame, screenH + 2 * kFixedFrame};
    limits.ptMaxPosition = POINT{-kFixedFrame, -kFixedFrame};
    limits.ptMinTrackSize = POINT{112, 27};
    limits.ptMaxTrackSize = POINT{screenW + 2 * kFixedFrame, screenH + 2 * kFixedFrame};
    Send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    if (!Find(handle)) return nullptr;
    if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) return Unmake(handle);
    if (!Find(handle)) return nullptr;

    // The window's own pixels and DC exist from here on.
    Window* live = Find(handle);
    live->hostWindow =
        host::CreateWindow(caption.c_str(), live->clientX, live->clientY, live->client.width, live->client.height);
    if (!live->hostWindow) {
        Unmake(handle);
        return CannotCreate(windowName, "the display refused it");
    }
    u.byHost[live->hostWindow] = value;
    live->dc = platform::CreateWindowDC(&live->client, live);

    RECT calc = live->outer;
    Send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    if (!Find(handle)) return nullptr;
    if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if ((live = Find(handle))) ReleaseHostParts(*live);
        return Unmake(handle);
    }
    if (!Find(handle)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return Find(handle) ? handle : nullptr;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* w = Find(handle);
    if (!w) return FALSE;
    bool wasShown = w->shown;
    bool show = command != SW_HIDE;
    if (show == wasShown || w->destroying) return wasShown ? TRUE : FALSE;
    User32& u = State();

    if (!show) {
        Send(handle, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Find(handle))) return TRUE;
        w->shown = false;
        host::ShowWindow(w->hostWindow, false);
        SendPosChange(handle, 0);
        if (u.active == reinterpret_cast<uintptr_t>(handle)) {
            Deactivate(u.active, true);
            u.active = 0;
        }
        return TRUE;
    }

    Send(handle, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = Find(handle))) return FALSE;
    WINDOWPOS pos = PositionOf(handle, *w, 0);
    Send(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = Find(handle))) return FALSE;
    w->shown = true;
    host::ShowWindow(w->hostWindow, true);

    uintptr_t previous = u.active;
    if (previous && Find(HandleOf(previous))) Deactivate(previous, false);
    if (!previous || !Find(HandleOf(previous))) Send(handle, WM_ACTIVATEAPP, TRUE, 0);
    u.active = reinterpret_cast<uintptr_t>(handle);
    Send(handle, WM_NCACTIVATE, TRUE, 0);
    Send(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    Send(handle, WM_SETFOCUS, 0, 0);
    Send(handle, WM_NCPAINT, 1, 0);
    if (!(w = Find(handle))) return FALSE;
    InvalidateRect(handle, nullptr, FALSE);  // shown: all of it wants painting
    Send(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(w->dc), 0);
    Send(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = Find(handle))) return FALSE;
    Send(handle, WM_SIZE, SIZE_RESTORED, PackPoint(w->client.width, w->client.height));
    if (!(w = Find(handle))) return FALSE;
    Send(handle, WM_MOVE, 0, PackPoint(w->clientX, w->clientY));
    host::Wake();
    return FALSE;
}

BOOL DestroyWindow(HWND handle) {
    platform::watch::ReportCall("DestroyWindow", handle);
    Window* w = Find(handle);
    if (!w || w->destroying) return FALSE;
    User32& u = State();
    w->destroying = true;
    if (w->shown) {
        SendPosChange(handle, 0);
        if (u.active == reinterpret_cast<uintptr_t>(handle)) {
            Deactivate(u.active, true);
            u.active = 0;
        }
        if ((w = Find(handle))) {
            w->shown = false;
            host::ShowWindow(w->hostWindow, false);
        }
    }
    Send(handle, WM_DESTROY, 0, 0);
    Send(handle, WM_NCDESTROY, 0, 0);

    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if ((w = Find(handle))) ReleaseHostParts(*w);
    ForgetMessagesOf(handle);
    Unlist(value);
    if (u.active == value) u.active = 0;
    host::Wake();
    return TRUE;
}

BOOL IsWindow(HWND handle) { return Find(handle) ? TRUE : FALSE; }

BOOL GetClientRect(HWND handle, RECT* rect) {
    Window* w = Find(handle);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client.width, w->client.height};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    Window* w = Find(handle);
    if (!w || !rect) return FALSE;
    *rect = w->outer;
    return TRUE;
}
