// What gdi32 offers the rest of platform/, the one gdi32 header outside its
// folder: window DCs for user32, bitmaps for the image loader, the font
// module's read-ahead for the entry, and the count of live objects and the
// deferral's switch for the headless host's hooks.
#pragma once

#include "common/util.h"

namespace platform {

// A frame's way from a bitmap to the screen, each step deciding only what
// it alone knows:
//   1. the bitmap knows which of its rows it wrote since a window last
//      showed it (Bitmap::WrittenSince, objects.h);
//   2. a copy onto a window DC writes, of those rows, only the ones that
//      differ from what the window holds, and tells its ClientObserver just
//      those (CopyToWindow, bitmap.cpp);
//   3. the observer, user32's window, hands them to the host
//      (Window::RowsChanged, user32/window.cpp), which pushes them, clipped
//      to its window, or every row when its screen may not hold the last
//      ones (host::RowsToPresent, host/pixels.h).

// Whoever shows a window DC's pixels: user32's window, or a test's. Told
// after every call that wrote to them, with the rows [firstRow, endRow) that
// may differ from before; a copy that left every pixel as it was gives an
// empty span.
class ClientObserver {
  public:
    virtual void RowsChanged(int firstRow, int endRow) = 0;

  protected:
    ~ClientObserver() = default;
};

// A device context that draws onto a window's client pixels and tells
// `observer` (null: nobody) of each change.
HDC CreateWindowDC(host::Pixels* client, ClientObserver* observer);
// Forgets a window DC when its window goes away; the handle becomes invalid.
void DestroyWindowDC(HDC dc);

// A display-compatible bitmap that takes over `pixels`; the handle table owns it.
HBITMAP CreateBitmapFromPixels(host::Pixels&& pixels);

// Number of GDI objects alive in the handle table (stock objects excluded).
size_t LiveGdiObjects();

// Whether drawing into a bitmap that repeats its last run is deferred (on
// by default); off, every call draws at once. For tests that compare the two.
void DeferDrawing(bool on);

// Reads ahead what the text needs, so that the first frame's fonts find it
// all ready (the program's entry has it run while the host opens the
// display, which takes as long): on the desktop it starts reading the font
// configuration on a thread of its own and asks it once for the default
// face; on the page it reads the prepared glyphs. Without it the first font
// used reads it.
void PrepareFontFiles();

}  // namespace platform
