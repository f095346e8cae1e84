#include "draw/tilesheet.h"

#include "shell/handles.h"
#include "shell/shutdown.h"

TileSheet tileSheet;

// A picture that can't be loaded closes the game before its first frame.
void LoadTileSheet(const char* fileName) {
    tileSheet.bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!tileSheet.bitmap) {
        Shutdown();
        return;
    }
    tileSheet.dc = CreateCompatibleDC(windowDC);
    SelectObject(tileSheet.dc, tileSheet.bitmap);
}

void DrawTile(HDC target, int32_t x, int32_t y, int32_t index) {
    BitBlt(target, x, y, 64, 64, tileSheet.dc, 64 * index, 0, SRCCOPY);
}

// The DC goes before its bitmap, so the bitmap is no longer selected
// anywhere when it is deleted.
void ReleaseTileSheet() {
    if (tileSheet.dc) {
        DeleteDC(tileSheet.dc);
        tileSheet.dc = nullptr;
    }
    if (tileSheet.bitmap) {
        DeleteObject(tileSheet.bitmap);
        tileSheet.bitmap = nullptr;
    }
}

void ResetTileSheet() { tileSheet = TileSheet{}; }
