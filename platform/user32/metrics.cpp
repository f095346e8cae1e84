// user32's system metrics, and the predefined icons and cursors.
#include "user32/state.h"

using namespace platform::user32;

namespace {

// Predefined icons and cursors: handles that stand for them, never dereferenced.
bool PredefinedIcon(uintptr_t id) { return id >= 32512 && id <= 32518; }
bool PredefinedCursor(uintptr_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

}  // namespace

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
