#include "shell/window.h"

#include "draw/backbuffer.h"
#include "game/frame.h"
#include "game/state.h"
#include "shell/handles.h"
#include "shell/input.h"

HWND gameWindow;
HDC windowDC;

HWND CreateGameWindow(const char* caption, int32_t width, int32_t height, uint32_t style) {
    HINSTANCE instance = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "Win";
    RegisterClassA(&windowClass);

    // Centred on the screen; an odd spare pixel goes to the right or bottom.
    int32_t x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int32_t y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    gameWindow = CreateWindowExA(0, "Win", caption, style, x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (!gameWindow) return nullptr;  // nothing else is made: start-up ends the program
    ShowWindow(gameWindow, SW_SHOW);
    windowDC = GetDC(gameWindow);
    CreateBackBuffer(width, height);  // start-up takes its DC as drawDC
    rngSeed = timeGetTime();
    return gameWindow;
}

void ResetWindow() {
    gameWindow = nullptr;
    windowDC = nullptr;
}

static void Invalidate(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Paint messages are answered with a frame and never validated, so the
// platform keeps sending them: that stream is the game's clock.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return 0;
        case WM_PAINT: RenderFrame(); return 0;
        case WM_MOVE:
        case WM_SIZE: Invalidate(window); return 0;
        case WM_MOUSEMOVE:
            inputState.mouseX = LOWORD(static_cast<uint32_t>(lParam));
            inputState.mouseY = HIWORD(static_cast<uint32_t>(lParam));
            Invalidate(window);
            return 0;
        case WM_LBUTTONDOWN: return 0;
        case WM_LBUTTONUP: Invalidate(window); return 0;
        case WM_KEYDOWN: Invalidate(window); return 0;
        case WM_KEYUP: return 0;
        case WM_ERASEBKGND: return 1;  // counts as erased: the class brush never paints over a frame
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
