// What gdi32 offers the rest of platform/: window DCs for user32, bitmaps for
// the image loader, and the count of live objects for the headless host.
#pragma once

#include "internal.h"

namespace platform {

// A device context that draws onto a window's client pixels. `changed` runs
// after every operation that wrote to them, so the window can be shown, with
// the rows [firstRow, endRow) that may differ from before; a copy that left
// every pixel as it was gives an empty span.
using ClientChangedFn = void (*)(void* context, int firstRow, int endRow);
HDC CreateWindowDC(host::Pixels* client, ClientChangedFn changed, void* context);
// Forgets a window DC when its window goes away; the handle becomes invalid.
void DestroyWindowDC(HDC dc);

// A display-compatible bitmap that takes over `pixels`; the handle table owns it.
HBITMAP CreateBitmapFromPixels(host::Pixels&& pixels);

// Number of GDI objects alive in the handle table (stock objects excluded).
size_t LiveGdiObjects();

// Whether drawing into a bitmap that repeats its last run is deferred (on
// by default); off, every call draws at once. For tests that compare the two.
void DeferDrawing(bool on);

}  // namespace platform
