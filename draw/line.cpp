#include "draw/line.h"

#include <cstdlib>

// Sets max(dx, dy) + 1 pixels from (x1, y1) to (x2, y2), both included. A tie
// (d == 0) takes the diagonal step.
void DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour) {
    int32_t dx = std::abs(x2 - x1);
    int32_t dy = std::abs(y2 - y1);
    // The longer side counts the pixels and takes the straight steps; the
    // shorter one decides when a step goes diagonally. A square counts as wide.
    bool wide = dx >= dy;
    int32_t longer = wide ? dx : dy;
    int32_t shorter = wide ? dy : dx;
    int32_t count = longer + 1;
    int32_t d = 2 * shorter - longer;
    int32_t straightIncrement = 2 * shorter;
    int32_t diagonalIncrement = 2 * (shorter - longer);
    int32_t straightX = wide ? 1 : 0, straightY = wide ? 0 : 1;
    int32_t diagonalX = 1, diagonalY = 1;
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
