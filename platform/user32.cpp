// user32: window classes, top-level windows, the thread's message queue and
// the key state, over the host's windows and events.
//
// Windows are looked up by handle in a table and never reached through the
// handle's value itself. Handle values are never reused, so a handle of a
// destroyed window (or a made-up one) simply fails the lookup.
//
// The queue hands out what the real one does, in its order: posted messages,
// then the quit, then input, then WM_PAINT for a shown window whose update
// region isn't empty. A paint message stays until the window is validated.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi32.h"
#include "watch.h"

namespace {

// The classic metrics of a fixed-frame window with a caption.
constexpr int kCaption = 19;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr size_t kMaxPosted = 10000;  // the real queue's limit
constexpr int kMaxClientSide = 16384;

struct WindowClass {
    std::string name;
    WORD atom;
    WNDCLASSA record;
};

struct Window {
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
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
    std::map<std::string, WindowClass> classes;  // by lower-case name
    WORD nextAtom = 0xC000;
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<uintptr_t> order;  // live windows, oldest first
    std::unordered_map<int, uintptr_t> byHost;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    WPARAM quitCode = 0;
    uintptr_t active = 0;
    std::vector<HDC> screenDCs;
    bool pressedSince[256] = {};
    bool seenDown[256] = {};
    int pointerX = 0, pointerY = 0;  // screen position of the last pointer event
};

uintptr_t nextHandle = 0x00010010;  // never reset: old handles stay dead

void DropEverything();

User32& U() {
    static User32* state = [] {
        platform::watch::OnReplace(DropEverything);
        return new User32();
    }();
    return *state;
}

void DropEverything() {
    User32& u = U();
    for (auto& entry : u.windows)
        if (entry.second->dc) platform::DestroyWindowDC(entry.second->dc);
    for (HDC dc : u.screenDCs) platform::DestroyWindowDC(dc);
    // The classes are the program's, not the machine's: they stay.
    std::map<std::string, WindowClass> classes = std::move(u.classes);
    WORD nextAtom = u.nextAtom;
    u = User32();
    u.classes = std::move(classes);
    u.nextAtom = nextAtom;
}

bool IsAtom(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

WindowClass* FindClass(const char* name) {
    User32& u = U();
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

Window* Find(HWND handle) {
    User32& u = U();
    auto it = u.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == u.windows.end() ? nullptr : it->second.get();
}

HWND HandleOf(uintptr_t value) { return reinterpret_cast<HWND>(value); }

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(handle);
    if (!w || !w->proc) return 0;
    return w->proc(handle, message, wParam, lParam);
}

// The window DC tells us when its pixels changed; the context is the
// window's handle value, looked up again, never a pointer.
void ClientChanged(void* context, int firstRow, int endRow) {
    Window* w = Find(HandleOf(reinterpret_cast<uintptr_t>(context)));
    if (w) host::Present(w->hostWindow, w->client, firstRow, endRow);
}

LPARAM PackPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void MakeMessage(MSG* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    User32& u = U();
    msg->hwnd = window;
    msg->message = message;
    msg->wParam = wParam;
    msg->lParam = lParam;
    msg->time = host::Milliseconds();
    msg->pt.x = u.pointerX;
    msg->pt.y = u.pointerY;
}

WPARAM ButtonFlags(int buttons) { return static_cast<WPARAM>(buttons & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)); }

void QueueInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    User32& u = U();
    // Like the real queue, a run of moves leaves only the newest.
    if (message == WM_MOUSEMOVE && !u.input.empty() && u.input.back().message == WM_MOUSEMOVE &&
        u.input.back().hwnd == window) {
        u.input.pop_back();
    }
    MSG msg;
    MakeMessage(&msg, window, message, wParam, lParam);
    if (u.input.size() < kMaxPosted) u.input.push_back(msg);
}

uintptr_t WindowOfEvent(const host::Event& e) {
    User32& u = U();
    auto it = u.byHost.find(e.window);
    if (it != u.byHost.end()) return it->second;
    return 0;
}

void Translate(const host::Event& e) {
    User32& u = U();
    uintptr_t target = WindowOfEvent(e);
    Window* w = target ? Find(HandleOf(target)) : nullptr;
    bool inside = w && e.x >= 0 && e.y >= 0 && e.x < w->client.width && e.y < w->client.height;
    const bool down = e.kind == host::EventKind::ButtonDown || e.kind == host::EventKind::KeyDown;
    if (down && e.key >= 0 && e.key < 256) u.pressedSince[e.key] = true;
    switch (e.kind) {
        case host::EventKind::MouseMove:
            if (!inside) return;  // no capture: moves off the client area aren't ours
            u.pointerX = w->clientX + e.x;
            u.pointerY = w->clientY + e.y;
            QueueInput(HandleOf(target), WM_MOUSEMOVE, ButtonFlags(e.buttons), PackPoint(e.x, e.y));
            return;
        case host::EventKind::ButtonDown:
        case host::EventKind::ButtonUp: {
            if (!inside) return;
            UINT message;
            switch (e.key) {
                case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                default: return;
            }
            QueueInput(HandleOf(target), message, ButtonFlags(e.buttons), PackPoint(e.x, e.y));
            return;
        }
        case host::EventKind::KeyDown:
        case host::EventKind::KeyUp: {
            uintptr_t focus = w ? target : u.active;
            if (!focus || !Find(HandleOf(focus))) return;
            QueueInput(HandleOf(focus), down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(e.key),
                       down ? 1 : static_cast<LPARAM>(0xC0000001u));
            return;
        }
        case host::EventKind::Close: {
            // The close box: the real system sends WM_SYSCOMMAND/SC_CLOSE to the
            // window. Posting it keeps that inside the program's own loop.
            if (!w || w->destroying) return;
            MSG msg;
            MakeMessage(&msg, HandleOf(target), WM_SYSCOMMAND, SC_CLOSE, 0);
            if (u.posted.size() < kMaxPosted) u.posted.push_back(msg);
            return;
        }
    }
}

void PumpHost() {
    host::Event e{};
    while (host::PollEvent(&e)) Translate(e);
}

bool Matches(const MSG& msg, HWND filter, UINT low, UINT high) {
    if (low != 0 || high != 0) {
        if (msg.message < low || msg.message > high) return false;
    }
    if (filter == reinterpret_cast<HWND>(-1)) return msg.hwnd == nullptr;
    if (filter) return msg.hwnd == filter;
    return true;
}

// Just before a mouse move is handed out, the window is asked what lies
// under the pointer and gets to set the cursor.
void BeforeMouseMove(const MSG& msg) {
    LRESULT hit = Send(msg.hwnd, WM_NCHITTEST, 0, PackPoint(msg.pt.x, msg.pt.y));
    Send(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
         MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(WM_MOUSEMOVE)));
}

bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, filter, low, high)) continue;
        *out = *it;
        if (remove) queue.erase(it);
        return true;
    }
    return false;
}

bool TakeMessage(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    User32& u = U();
    if (TakeFrom(u.posted, out, filter, low, high, remove)) return true;
    if (u.quit && ((low == 0 && high == 0) || (WM_QUIT >= low && WM_QUIT <= high))) {
        MakeMessage(out, nullptr, WM_QUIT, u.quitCode, 0);
        if (remove) u.quit = false;
        return true;
    }
    if (TakeFrom(u.input, out, filter, low, high, remove)) {
        if (remove && out->message == WM_MOUSEMOVE) BeforeMouseMove(*out);
        return true;
    }
    if ((low == 0 && high == 0) || (WM_PAINT >= low && WM_PAINT <= high)) {
        for (uintptr_t value : u.order) {
            Window* w = Find(HandleOf(value));
            if (!w || !w->shown || !w->hasUpdate || w->destroying) continue;
            if (filter && filter != HandleOf(value)) continue;
            MakeMessage(out, HandleOf(value), WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

bool FilterIsBad(HWND filter) { return filter && filter != reinterpret_cast<HWND>(-1) && !Find(filter); }

void Forget(std::deque<MSG>& queue, HWND window) {
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const MSG& m) { return m.hwnd == window; }),
                queue.end());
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

void UnionUpdate(Window& w, const RECT* rect) {
    RECT r{0, 0, w.client.width, w.client.height};
    if (rect) {
        r.left = std::max<LONG>(rect->left, 0);
        r.top = std::max<LONG>(rect->top, 0);
        r.right = std::min<LONG>(rect->right, w.client.width);
        r.bottom = std::min<LONG>(rect->bottom, w.client.height);
    }
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (!w.hasUpdate) {
        w.update = r;
        w.hasUpdate = true;
        return;
    }
    w.update.left = std::min(w.update.left, r.left);
    w.update.top = std::min(w.update.top, r.top);
    w.update.right = std::max(w.update.right, r.right);
    w.update.bottom = std::max(w.update.bottom, r.bottom);
}

// Takes `rect` off the update box: exact when it covers the box or a whole
// band at one of its edges, otherwise the box stays as it is.
void SubtractUpdate(Window& w, const RECT* rect) {
    if (!w.hasUpdate) return;
    if (!rect) {
        w.hasUpdate = false;
        return;
    }
    RECT& u = w.update;
    bool spansX = rect->left <= u.left && rect->right >= u.right;
    bool spansY = rect->top <= u.top && rect->bottom >= u.bottom;
    if (spansX && spansY) {
        w.hasUpdate = false;
        return;
    }
    if (spansX) {
        if (rect->top <= u.top && rect->bottom > u.top)
            u.top = rect->bottom;
        else if (rect->bottom >= u.bottom && rect->top < u.bottom)
            u.bottom = rect->top;
    } else if (spansY) {
        if (rect->left <= u.left && rect->right > u.left)
            u.left = rect->right;
        else if (rect->right >= u.right && rect->left < u.right)
            u.right = rect->left;
    }
    if (u.left >= u.right || u.top >= u.bottom) w.hasUpdate = false;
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

// Predefined icons and cursors: handles that stand for them, never dereferenced.
bool PredefinedIcon(uintptr_t id) { return id >= 32512 && id <= 32518; }
bool PredefinedCursor(uintptr_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

}  // namespace

// ---------------------------------------------------------------- classes

WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (IsAtom(windowClass->lpszClassName) || !*windowClass->lpszClassName) return 0;
    User32& u = U();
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
    User32& u = U();

    // A top-level window always has a caption.
    style |= WS_CAPTION | WS_CLIPSIBLINGS;
    exStyle |= WS_EX_WINDOWEDGE;
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto window = std::make_unique<Window>();
    Window& w = *window;
    w.proc = c->record.lpfnWndProc;
    w.style = style;
    w.exStyle = exStyle;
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
    auto abort = [&] {
        Send(handle, WM_NCDESTROY, 0, 0);
        U().windows.erase(value);
        auto& order = U().order;
        order.erase(std::remove(order.begin(), order.end(), value), order.end());
        return nullptr;
    };

    MINMAXINFO limits{};
    int screenW = 0, screenH = 0;
    host::ScreenSize(&screenW, &screenH);
    limits.ptMaxSize = POINT{screenW + 2 * kFixedFrame, screenH + 2 * kFixedFrame};
    limits.ptMaxPosition = POINT{-kFixedFrame, -kFixedFrame};
    limits.ptMinTrackSize = POINT{112, 27};
    limits.ptMaxTrackSize = POINT{screenW + 2 * kFixedFrame, screenH + 2 * kFixedFrame};
    Send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    if (!Find(handle)) return nullptr;
    if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) return abort();
    if (!Find(handle)) return nullptr;

    // The window's own pixels and DC exist from here on.
    Window* live = Find(handle);
    live->hostWindow =
        host::CreateWindow(caption.c_str(), live->clientX, live->clientY, live->client.width, live->client.height);
    if (!live->hostWindow) {
        abort();
        return CannotCreate(windowName, "the display refused it");
    }
    u.byHost[live->hostWindow] = value;
    live->dc = platform::CreateWindowDC(&live->client, ClientChanged, reinterpret_cast<void*>(value));

    RECT calc = live->outer;
    Send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    if (!Find(handle)) return nullptr;
    if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        live = Find(handle);
        if (live) {
            if (live->dc) platform::DestroyWindowDC(live->dc);
            if (live->hostWindow) {
                host::DestroyWindow(live->hostWindow);
                U().byHost.erase(live->hostWindow);
            }
        }
        return abort();
    }
    if (!Find(handle)) return nullptr;
    if (style & WS_VISIBLE) {
        Find(handle)->style &= ~static_cast<DWORD>(WS_VISIBLE);
        ShowWindow(handle, SW_SHOW);
    }
    return Find(handle) ? handle : nullptr;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* w = Find(handle);
    if (!w) return FALSE;
    bool wasShown = w->shown;
    bool show = command != SW_HIDE;
    if (show == wasShown || w->destroying) return wasShown ? TRUE : FALSE;
    User32& u = U();

    if (!show) {
        Send(handle, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Find(handle))) return TRUE;
        w->shown = false;
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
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
    w->style |= WS_VISIBLE;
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
    UnionUpdate(*w, nullptr);  // shown: all of it wants painting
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
    User32& u = U();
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
    if ((w = Find(handle))) {
        if (w->dc) platform::DestroyWindowDC(w->dc);
        if (w->hostWindow) {
            host::DestroyWindow(w->hostWindow);
            u.byHost.erase(w->hostWindow);
        }
    }
    Forget(u.posted, handle);
    Forget(u.input, handle);
    u.windows.erase(value);
    u.order.erase(std::remove(u.order.begin(), u.order.end(), value), u.order.end());
    if (u.active == value) u.active = 0;
    host::Wake();
    return TRUE;
}

BOOL IsWindow(HWND handle) { return Find(handle) ? TRUE : FALSE; }

HDC GetDC(HWND handle) {
    if (!handle) {
        HDC dc = platform::CreateWindowDC(nullptr, nullptr, nullptr);
        if (dc) U().screenDCs.push_back(dc);
        return dc;
    }
    Window* w = Find(handle);
    return w ? w->dc : nullptr;
}

int ReleaseDC(HWND handle, HDC dc) {
    User32& u = U();
    auto it = std::find(u.screenDCs.begin(), u.screenDCs.end(), dc);
    if (it != u.screenDCs.end()) {
        platform::DestroyWindowDC(dc);
        u.screenDCs.erase(it);
        return 1;
    }
    // A window's DC is its own for its whole life.
    Window* w = Find(handle);
    return w && dc && w->dc == dc ? 1 : 0;
}

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL) {
    User32& u = U();
    if (!handle) {
        for (auto& entry : u.windows) UnionUpdate(*entry.second, nullptr);
        host::Wake();
        return TRUE;
    }
    Window* w = Find(handle);
    if (!w) return FALSE;
    UnionUpdate(*w, rect);
    host::Wake();
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
    if (!handle) return TRUE;
    Window* w = Find(handle);
    if (!w) return FALSE;
    SubtractUpdate(*w, rect);
    return TRUE;
}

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

// ---------------------------------------------------------------- messages

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(handle); return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) Send(handle, WM_CLOSE, 0, 0);
            return 0;
        case WM_PAINT:
            ValidateRect(handle, nullptr);  // as BeginPaint and EndPaint would
            return 0;
        case WM_NCHITTEST: return Find(handle) ? HTCLIENT : 0;
        default: return 0;
    }
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(handle, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    User32& u = U();
    if (handle && !Find(handle)) return FALSE;
    if (u.posted.size() >= kMaxPosted) return FALSE;
    MSG msg;
    MakeMessage(&msg, handle, message, wParam, lParam);
    u.posted.push_back(msg);
    host::Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    User32& u = U();
    u.quit = true;
    u.quitCode = static_cast<WPARAM>(exitCode);
    host::Wake();
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    for (;;) {
        if (FilterIsBad(window)) return -1;
        PumpHost();
        if (TakeMessage(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
        host::WaitEvent(100);
    }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg || FilterIsBad(window)) return FALSE;
    PumpHost();
    return TakeMessage(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------- metrics, resources, keys

int GetSystemMetrics(int index) {
    int width = 0, height = 0;
    switch (index) {
        case SM_CXSCREEN: host::ScreenSize(&width, &height); return width;
        case SM_CYSCREEN: host::ScreenSize(&width, &height); return height;
        case SM_CYCAPTION: return kCaption;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME: return kFixedFrame;
        case SM_CXBORDER:
        case SM_CYBORDER: return kBorder;
        default: return 0;
    }
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || !PredefinedIcon(id)) return nullptr;  // the program has no icons of its own
    return reinterpret_cast<HICON>(0x00020000 + id);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || !PredefinedCursor(id)) return nullptr;
    return reinterpret_cast<HCURSOR>(0x00030000 + id);
}

// Down now is the top bit; the low bit is "pressed since the last time this
// key was asked about", and asking clears it.
SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    User32& u = U();
    PumpHost();
    bool down = host::KeyDown(virtualKey);
    bool pressed = u.pressedSince[virtualKey] || (down && !u.seenDown[virtualKey]);
    u.pressedSince[virtualKey] = false;
    u.seenDown[virtualKey] = down;
    return static_cast<SHORT>((down ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}
