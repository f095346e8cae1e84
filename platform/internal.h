// What our Win32 modules share among themselves; not for the game.
#pragma once

#include "platform.h"
#include "host.h"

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
