// user32's message queue and input: the host's events turned into input
// messages, posted messages, the quit, and the key state.
//
// The queue hands out what the real one does, in its order: posted messages,
// then the quit, then input, then WM_PAINT for a shown window whose update
// region isn't empty. A paint message stays until the window is validated.
#include <algorithm>

#include "common/rest.h"
#include "common/watch.h"
#include "user32/state.h"

using namespace platform::user32;

namespace {

void MakeMessage(MSG* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    User32& u = State();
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
    User32& u = State();
    // Like the real queue, a run of moves leaves only the newest.
    if (message == WM_MOUSEMOVE && !u.input.empty() && u.input.back().message == WM_MOUSEMOVE &&
        u.input.back().hwnd == window) {
        u.input.pop_back();
    }
    MSG msg;
    MakeMessage(&msg, window, message, wParam, lParam);
    if (u.input.size() < kMaxQueued) u.input.push_back(msg);
}

uintptr_t WindowOfEvent(const host::Event& e) {
    User32& u = State();
    auto it = u.byHost.find(e.window);
    if (it != u.byHost.end()) return it->second;
    return 0;
}

// A key's message: with Alt held, and for Alt itself going down, the
// system's kind, which DefWindowProcA answers (Alt+F4).
void QueueKey(HWND focus, int key, bool down) {
    User32& u = State();
    const bool system = u.altDown && (down || key != VK_MENU);
    if (key == VK_MENU) u.altDown = down;
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    const LPARAM flags = (system ? kAltDown : 0) | (down ? 0 : kKeyGoingUp) | 1;
    QueueInput(focus, message, static_cast<WPARAM>(key), flags);
}

// Turns an event into input; false when it gives the program nothing it
// can see (a move off its windows).
bool Translate(const host::Event& e) {
    User32& u = State();
    uintptr_t target = WindowOfEvent(e);
    Window* w = target ? Find(HandleOf(target)) : nullptr;
    bool inside = w && e.x >= 0 && e.y >= 0 && e.x < w->client.width && e.y < w->client.height;
    const bool down = e.kind == host::EventKind::ButtonDown || e.kind == host::EventKind::KeyDown;
    if (down && e.key >= 0 && e.key < 256) u.pressedSince[e.key] = true;
    switch (e.kind) {
        case host::EventKind::MouseMove:
            if (!inside) return false;  // no capture: moves off the client area aren't ours
            u.pointerX = w->clientX + e.x;
            u.pointerY = w->clientY + e.y;
            QueueInput(HandleOf(target), WM_MOUSEMOVE, ButtonFlags(e.buttons), PackPoint(e.x, e.y));
            return true;
        case host::EventKind::ButtonDown:
        case host::EventKind::ButtonUp: {
            if (!inside) return true;  // the key state changed all the same
            UINT message;
            switch (e.key) {
                case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                default: return true;
            }
            QueueInput(HandleOf(target), message, ButtonFlags(e.buttons), PackPoint(e.x, e.y));
            return true;
        }
        case host::EventKind::KeyDown:
        case host::EventKind::KeyUp: {
            uintptr_t focus = w ? target : u.active;
            if (!focus || !Find(HandleOf(focus))) return true;
            QueueKey(HandleOf(focus), e.key, down);
            return true;
        }
        case host::EventKind::Close: {
            // The close box: the real system sends WM_SYSCOMMAND/SC_CLOSE to the
            // window. Posting it keeps that inside the program's own loop.
            if (!w || w->destroying) return false;
            MSG msg;
            MakeMessage(&msg, HandleOf(target), WM_SYSCOMMAND, SC_CLOSE, 0);
            if (u.posted.size() < kMaxQueued) u.posted.push_back(msg);
            return true;
        }
    }
    return false;
}

// Every event that gives the program something is one it may act on: the
// pass that took it in doesn't rest.
void PumpHost() {
    host::Event e{};
    while (host::PollEvent(&e))
        if (Translate(e)) platform::rest::Report(platform::rest::Activity::Message);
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

enum class Taken { Nothing, Queued, Paint };

// A message taken, other than the paint that comes whenever nothing else
// is queued, is one the program acts on: that pass doesn't rest.
Taken TakeMessage(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    User32& u = State();
    const auto acted = [remove] {
        if (remove) platform::rest::Report(platform::rest::Activity::Message);
        return Taken::Queued;
    };
    if (TakeFrom(u.posted, out, filter, low, high, remove)) return acted();
    if (u.quit && ((low == 0 && high == 0) || (WM_QUIT >= low && WM_QUIT <= high))) {
        MakeMessage(out, nullptr, WM_QUIT, u.quitCode, 0);
        if (remove) u.quit = false;
        return acted();
    }
    if (TakeFrom(u.input, out, filter, low, high, remove)) {
        if (remove && out->message == WM_MOUSEMOVE) BeforeMouseMove(*out);
        return acted();
    }
    if ((low == 0 && high == 0) || (WM_PAINT >= low && WM_PAINT <= high)) {
        for (uintptr_t value : u.order) {
            Window* w = Find(HandleOf(value));
            if (!w || !w->shown || !w->hasUpdate || w->destroying) continue;
            if (filter && filter != HandleOf(value)) continue;
            MakeMessage(out, HandleOf(value), WM_PAINT, 0, 0);
            return Taken::Paint;
        }
    }
    return Taken::Nothing;
}

bool FilterIsBad(HWND filter) { return filter && filter != reinterpret_cast<HWND>(-1) && !Find(filter); }

}  // namespace

void platform::user32::ForgetMessagesOf(HWND window) {
    User32& u = State();
    for (std::deque<MSG>* queue : {&u.posted, &u.input})
        queue->erase(std::remove_if(queue->begin(), queue->end(), [&](const MSG& m) { return m.hwnd == window; }),
                     queue->end());
}

// ---------------------------------------------------------------- messages

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(handle, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    User32& u = State();
    if (handle && !Find(handle)) return FALSE;
    if (u.posted.size() >= kMaxQueued) return FALSE;
    MSG msg;
    MakeMessage(&msg, handle, message, wParam, lParam);
    u.posted.push_back(msg);
    platform::rest::Report(platform::rest::Activity::Message);
    host::Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    User32& u = State();
    u.quit = true;
    u.quitCode = static_cast<WPARAM>(exitCode);
    platform::rest::Report(platform::rest::Activity::Message);
    host::Wake();
}

// Waits until there is a message. A paint that would start a pass like the
// last waits first, once, as the rest allows (common/rest.h): whatever comes
// meanwhile goes before it.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    bool paced = false;
    for (;;) {
        if (FilterIsBad(window)) return -1;
        PumpHost();
        const Taken taken = TakeMessage(msg, window, filterMin, filterMax, true);
        if (taken == Taken::Paint && !paced) {
            paced = true;
            if (const uint32_t wait = platform::rest::PaintAfter(host::Milliseconds())) {
                host::WaitEvent(wait);
                continue;
            }
        }
        if (taken != Taken::Nothing) {
            platform::watch::ReportMessage(msg->message, msg->wParam, msg->lParam);
            return msg->message == WM_QUIT ? 0 : 1;
        }
        host::WaitEvent(host::kForever);
    }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg || FilterIsBad(window)) return FALSE;
    PumpHost();
    const bool removing = (remove & PM_REMOVE) != 0;
    if (TakeMessage(msg, window, filterMin, filterMax, removing) == Taken::Nothing) return FALSE;
    if (removing) platform::watch::ReportMessage(msg->message, msg->wParam, msg->lParam);
    return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------- keys

// Down now is the top bit; the low bit is "pressed since the last time this
// key was asked about", and asking clears it.
SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    User32& u = State();
    PumpHost();
    bool down = host::KeyDown(virtualKey);
    bool pressed = u.pressedSince[virtualKey] || (down && !u.seenDown[virtualKey]);
    u.pressedSince[virtualKey] = false;
    u.seenDown[virtualKey] = down;
    const SHORT answer = static_cast<SHORT>((down ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
    platform::rest::KeyAnswered(virtualKey, static_cast<uint16_t>(answer));
    return answer;
}
