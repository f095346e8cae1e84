#include "support.h"

namespace testing_support {

Canvas::Canvas(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    dc = CreateCompatibleDC(screen);
    previous = SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
}

Canvas::~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void Canvas::Fill(COLORREF colour) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour);
}

}  // namespace testing_support
