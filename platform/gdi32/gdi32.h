// What gdi32 offers the rest of platform/, the one gdi32 header outside its
// folder: window DCs for user32, bitmaps for the image loader, the font
// module's read-ahead for the entry, and the count of live objects and the
// deferral's switch for the headless host's hooks.
#pragma once

#include "common/util.h"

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

// Starts reading the font configuration on a thread of its own, and asks it
// once for the default face, so that the first frame's look-ups find it all
// ready (the program's entry has it run while the host opens the display,
// which takes as long). Without it the first look-up reads it.
void PrepareFontFiles();

}  // namespace platform
