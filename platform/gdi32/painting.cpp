// gdi32's painting: solid brushes, the rectangle they fill and the
// background mode and colour text is drawn over.
#include <algorithm>

#include "gdi32/deferral.h"
#include "gdi32/objects.h"
#include "gdi32/pixels.h"

using namespace platform;
using namespace platform::gdi;

// Makes solid brushes, draws rectangles with the pen and brush values cached in the DC, and keeps
// its background state. Brush colours are swapped into pixel order once, at creation, while the
// background colour stays a COLORREF in the DC.
HBRUSH CreateSolidBrush(COLORREF colour) {
    EnsureStock();
    uint32_t index = MakeBrush(SwapRedBlue(colour & 0xFFFFFF), false, false);
    if (index == kNoSlot) return nullptr;
    return static_cast<HBRUSH>(HandleOf(index));
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(handle);
    if (!dc) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    host::Pixels* p = dc->surface;
    if (!p) return TRUE;
    if (dc->memory &&
        Defer(*dc->bits, Call(RectangleCall{left, top, right, bottom, dc->penPixel, dc->brushPixel, dc->brushHollow})))
        return TRUE;
    // Only rows on the surface are reported: top -5 and bottom 20 on 100 rows give [0, 20). The
    // swaps above make top the smaller edge, which this span relies on.
    if (PaintRectangle(*p, WholeOf(*p), left, top, right, bottom, dc->penPixel, dc->brushPixel, dc->brushHollow))
        Changed(*dc, std::max(top, 0), std::min(bottom, RowsOf(*p)));
    return TRUE;
}

int SetBkMode(HDC handle, int mode) {
    Dc* dc = FindDc(handle);
    // An unknown mode leaves the DC's mode as it was and returns 0, as a bad handle does.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int GetBkMode(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->bkMode : 0;
}

COLORREF GetBkColor(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->bkColour : CLR_INVALID;
}
