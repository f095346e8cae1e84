// What gdi32 offers the rest of platform/: window DCs for user32, bitmaps for
// the image loader, and counts for the headless host's test hooks.
#pragma once

#include "internal.h"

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
