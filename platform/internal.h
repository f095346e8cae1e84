// What our Win32 modules share among themselves; not for the game.
#pragma once

#include "host.h"
#include "platform.h"

namespace platform {

// A device context that draws onto a window's client pixels. `changed` runs
// after every operation that wrote to them, so the window can be shown.
HDC CreateWindowDC(host::Pixels* client, void (*changed)(void* context), void* context);
// Forgets a window DC when its window goes away; the handle becomes invalid.
void DestroyWindowDC(HDC dc);

// A display-compatible bitmap holding a copy of `pixels`; the handle table owns it.
HBITMAP CreateBitmapFromPixels(const host::Pixels& pixels);

// Number of GDI objects alive in the handle table (stock objects excluded).
size_t LiveGdiObjects();

}  // namespace platform

// ---------------------------------------------------------------- gdi32's own, shared by its two files
// A font of the handle table: made by gdi32_font.cpp, owned by the table.
namespace platform {

struct GdiFont;
GdiFont* CreateGdiFont(int height, int width, int weight, const char* face);
void DestroyGdiFont(GdiFont* font);
// Puts a font into the handle table, which owns it from then on (null if the table is full).
HFONT RegisterGdiFont(GdiFont* font);

// What text drawing needs of a device context.
struct DcTextState {
    int bkMode;         // OPAQUE or TRANSPARENT
    COLORREF bkColour;  // 0x00BBGGRR
    COLORREF textColour;
};
struct DcText {
    DcTextState* state;     // the DC's own, writable
    GdiFont* font;          // the selected font
    host::Pixels* surface;  // null for a DC with no pixels of its own (the screen)
};
// False for anything but a live device context.
bool LookUpDcText(HDC dc, DcText* text);
// Tells a window DC's owner that its pixels changed (nothing for a memory DC).
void DcSurfaceChanged(HDC dc);

// The font behind a live font handle, or null.
GdiFont* LookUpGdiFont(HFONT font);
// The family of the installed font that a font handle draws with ("" if none).
std::string GdiFontFamily(HFONT font);

}  // namespace platform
