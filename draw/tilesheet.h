// The tile picture: the faces of tiles 1 to 8 in 64-pixel cells, left to right.
#pragma once

#include <cstdint>

#include "platform.h"

struct TileSheet {
    HDC dc;
    HBITMAP bitmap;
};

extern TileSheet tileSheet;

void LoadTileSheet(const char* fileName);
void DrawTile(HDC target, int32_t x, int32_t y, int32_t index);
// Deletes the sheet's DC and then its bitmap, each once.
void ReleaseTileSheet();
// No sheet, as before LoadTileSheet.
void ResetTileSheet();
