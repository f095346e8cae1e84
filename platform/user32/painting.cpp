// user32's painting: a window's DC and the screen's, and the update region
// that makes the queue hand out WM_PAINT (kept as its bounding box).
#include <algorithm>

#include "gdi32/gdi32.h"
#include "user32/state.h"

using namespace platform::user32;

namespace {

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

}  // namespace

HDC GetDC(HWND handle) {
    if (!handle) {
        HDC dc = platform::CreateWindowDC(nullptr, nullptr);
        if (dc) State().screenDCs.push_back(dc);
        return dc;
    }
    Window* w = Find(handle);
    return w ? w->dc : nullptr;
}

int ReleaseDC(HWND handle, HDC dc) {
    User32& u = State();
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
    User32& u = State();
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
