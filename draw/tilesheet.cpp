/*
 * Loads the strip of tile faces into a memory DC and copies single 64-pixel cells out of it;
 * windowDC must be set before the load.
 */
#include "draw/tilesheet.h"

#include "draw/backbuffer.h"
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
    // Index counts from 0: index 2 copies x 128 to 191.
    BitBlt(target, x, y, 64, 64, tileSheet.dc, 64 * index, 0, SRCCOPY);
}

void ReleaseTileSheet() { ReleaseSurface(&tileSheet.dc, &tileSheet.bitmap); }

void ResetTileSheet() { tileSheet = TileSheet{}; }
