// gdi32's fonts and text: a font made, the text colour, a text's extent and
// face, and TextOutA. The glyphs come from font/text.cpp, which draws on the
// pixels it is given and knows nothing of handles.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/watch.h"
#include "gdi32/deferral.h"
#include "gdi32/font/font.h"
#include "gdi32/objects.h"
#include "gdi32/pixels.h"

using namespace platform;
using namespace platform::gdi;
using platform::watch::ReportCall;

// The calls that measure, name or draw text look up the DC and take its font from the handle table
// by slot; the colour calls touch only the DC. A font made here lives in its slot until Release
// destroys it. TextOutA swaps both colours into pixel order, then either hands the run to Defer
// for a memory DC or paints at once and reports the rows through Changed.
HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD /*italic*/,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outputPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCSTR faceName) {
    EnsureStock();
    uint32_t index = Allocate(Kind::Font, false);
    if (index == kNoSlot) return nullptr;
    Handles().slots[index].font = CreateGdiFont(height, width, weight, faceName);
    const HFONT font = static_cast<HFONT>(HandleOf(index));
    // The request as the page's list of them writes it (web/font-requests.txt).
    const std::string request = std::to_string(height) + ' ' + std::to_string(width) + ' ' + std::to_string(weight) +
                                ' ' + (faceName ? std::string(faceName, strnlen(faceName, 31)) : std::string());
    // The reported name is cut to 31 characters, and a null one leaves it empty: 16, 0, 400 and
    // null give "16 0 400 ".
    ReportCall("CreateFontA", font, request.data(), static_cast<int>(request.size()));
    return font;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    Dc* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->textColour;
    // Dropping the top byte means a stored colour can never equal CLR_INVALID, which is returned
    // for a bad DC.
    dc->textColour = colour & 0xFFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC handle) {
    Dc* dc = FindDc(handle);
    return dc ? dc->textColour : CLR_INVALID;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR string, int count, SIZE* size) {
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font || count < 0 || !size || (count > 0 && !string)) return FALSE;
    if (count == 0) {  // Wine answers 0 by 0
        size->cx = 0;
        size->cy = 0;
        return TRUE;
    }
    // Tested after the empty run, so zero characters measure 0 by 0 even with an unusable font.
    if (!GdiFontUsable(*font)) return FALSE;
    size->cx = static_cast<LONG>(TextRunWidth(*font, reinterpret_cast<const unsigned char*>(string), count));
    size->cy = GdiFontHeight(*font);
    return TRUE;
}

int GetTextFaceA(HDC handle, int size, LPSTR name) {
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font) return 0;
    const std::string face = InstalledFamily(*font);
    if (!name) return static_cast<int>(face.size()) + 1;  // the room it needs
    if (size <= 0) return 0;
    // With size 4 and a five-letter face, 3 letters are copied, name[3] ends them and 3 is
    // returned; a null name would have answered 6. The check above keeps size - 1 from wrapping at
    // 0.
    const size_t copied = std::min(face.size(), static_cast<size_t>(size) - 1);
    std::memcpy(name, face.data(), copied);
    name[copied] = '\0';
    return static_cast<int>(copied);
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR string, int count) {
    ReportCall("TextOutA", handle, string, count);
    Dc* dc = FindDc(handle);
    GdiFont* font = dc ? Handles().slots[dc->font].font : nullptr;
    if (!font || count < 0 || (count > 0 && !string)) return FALSE;
    if (count == 0) return TRUE;
    if (!GdiFontUsable(*font)) return FALSE;
    host::Pixels* p = dc->surface;
    if (!p) return TRUE;
    const auto* bytes = reinterpret_cast<const unsigned char*>(string);
    const bool opaque = dc->bkMode == OPAQUE;
    const uint32_t paper = SwapRedBlue(dc->bkColour), ink = SwapRedBlue(dc->textColour);
    // When Defer returns true, nothing is painted here and Changed is not called. The call carries
    // the font's stamp beside its pointer, since an address can be used again after a font is
    // freed but a stamp is never given twice.
    if (dc->memory && Defer(*dc->bits,
                            Call(TextCall{x, y, ink, paper, opaque, font, Handles().slots[dc->font].stamp, 0,
                                          static_cast<uint32_t>(count)}),
                            bytes))
        return TRUE;
    if (PaintText(*font, *p, WholeOf(*p), x, y, bytes, count, opaque, paper, ink)) Changed(*dc, 0, RowsOf(*p));
    return TRUE;
}
