#include "draw/line.h"

#include <cstdlib>

// Sets max(dx, dy) + 1 pixels from (x1, y1) to (x2, y2), both included. A tie
// (d == 0) takes the diagonal step.
void DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour) {
    int32_t dx = std::abs(x2 - x1);
    int32_t dy = std::abs(y2 - y1);
    int32_t count, d, straightIncrement, diagonalIncrement;
    int32_t straightX, straightY, diagonalX = 1, diagonalY = 1;
    if (dx >= dy) {
        count = dx + 1;
        d = 2 * dy - dx;
        straightIncrement = 2 * dy;
        diagonalIncrement = 2 * (dy - dx);
        straightX = 1;
        straightY = 0;
    } else {
        count = dy + 1;
        d = 2 * dx - dy;
        straightIncrement = 2 * dx;
        diagonalIncrement = 2 * (dx - dy);
        straightX = 0;
        straightY = 1;
    }
    if (x1 > x2) {
        straightX = -straightX;
        diagonalX = -diagonalX;
    }
    if (y1 > y2) {
        straightY = -straightY;
        diagonalY = -diagonalY;
    }
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i < count; ++i) {
        SetPixel(dc, x, y, colour);
        if (d < 0) {
            d += straightIncrement;
            x += straightX;
            y += straightY;
        } else {
            d += diagonalIncrement;
            x += diagonalX;
            y += diagonalY;
        }
    }
}
