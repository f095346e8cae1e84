// One-pixel lines by the integer midpoint method.
#pragma once

#include <cstdint>

#include "platform.h"

void DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour);
