// user32's default window procedure: what a window does with the messages
// its own procedure passes on.
#include "user32/state.h"

using namespace platform::user32;

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(handle); return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window, by the way of its system menu's Close.
            if (wParam == VK_F4 && (lParam & kAltDown)) PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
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
