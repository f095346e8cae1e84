// The off-screen surface every frame is drawn into, and its copy to the window.
#pragma once

#include <cstdint>

#include "platform.h"

struct BackBuffer {
    HDC dc;
    HBITMAP bitmap;
    int32_t width;
    int32_t height;
};

extern BackBuffer backBuffer;

HDC CreateBackBuffer(int32_t width, int32_t height);
void FillSolid(COLORREF colour);
void Present();
void ReleaseDrawing();
// Deletes a memory DC and then the bitmap selected into it, so the bitmap is
// no longer selected anywhere when it goes. Each handle is cleared once
// released, so a second call releases nothing.
void ReleaseSurface(HDC* dc, HBITMAP* bitmap);

// No back buffer, as before CreateBackBuffer.
void ResetBackBuffer();
