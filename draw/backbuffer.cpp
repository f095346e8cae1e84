#include "draw/backbuffer.h"

#include "draw/text.h"
#include "shell/handles.h"

BackBuffer backBuffer;

HDC CreateBackBuffer(int32_t width, int32_t height) {
    backBuffer.bitmap = CreateCompatibleBitmap(windowDC, width, height);
    backBuffer.dc = CreateCompatibleDC(windowDC);
    SelectObject(backBuffer.dc, backBuffer.bitmap);
    backBuffer.width = width;
    backBuffer.height = height;
    return backBuffer.dc;
}

// The outline is drawn with the DC's default pen, so the outermost rows and
// columns come out black and the rest in `colour`.
void FillSolid(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ held = SelectObject(backBuffer.dc, brush);
    Rectangle(backBuffer.dc, 0, 0, backBuffer.width, backBuffer.height);
    SelectObject(backBuffer.dc, held);
    DeleteObject(brush);
}

void Present() { BitBlt(windowDC, 0, 0, backBuffer.width, backBuffer.height, backBuffer.dc, 0, 0, SRCCOPY); }

void ResetBackBuffer() { backBuffer = BackBuffer{}; }

void ReleaseSurface(HDC* dc, HBITMAP* bitmap) {
    if (*dc) {
        DeleteDC(*dc);
        *dc = nullptr;
    }
    if (*bitmap) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

// Each handle is cleared once released, so a second call releases nothing.
void ReleaseDrawing() {
    ReleaseSurface(&backBuffer.dc, &backBuffer.bitmap);
    if (textFont) {
        DeleteObject(textFont);
        textFont = nullptr;
    }
}
