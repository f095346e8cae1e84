// Helpers shared by the tests.
#pragma once

#include "platform.h"

namespace testing_support {

// A memory surface of the display's format, standing in for a window's DC.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    void Fill(COLORREF colour);
};

}  // namespace testing_support
