// gdi32's text: fonts, their glyphs from a glyph source (face.h) and the
// runs of text they draw. gdi32 owns the handles and device contexts; this
// module knows only fonts and the pixels it is given. Text is Windows-1252
// bytes.
#pragma once

#include <cstdint>
#include <string>

#include "common/util.h"
#include "gdi32/gdi32.h"

namespace platform {

struct GdiFont;
// A font as CreateFontA asks for it; the installed font is looked up on first use.
GdiFont* CreateGdiFont(int height, int width, int weight, const char* face);
void DestroyGdiFont(GdiFont* font);

// False if no installed font can draw it.
bool GdiFontUsable(GdiFont& font);
// For a usable font: its face name as the installed font spells it, the
// height of its cell (ascent plus descent) and the advance of a run of text.
std::string InstalledFamily(GdiFont& font);
int GdiFontHeight(GdiFont& font);
int64_t TextRunWidth(GdiFont& font, const unsigned char* text, int count);

// Blends the glyphs of a run in `ink` (a pixel value) onto `surface`, the
// run's cell starting at (x, y), as far as they lie inside `clip`; true if
// any pixel was written.
bool DrawTextRun(GdiFont& font, host::Pixels& surface, const Clip& clip, int x, int y, const unsigned char* text,
                 int count, uint32_t ink);
// The smallest box inside `clip` that holds every pixel DrawTextRun may
// write for the same run (empty if none).
Clip TextRunInk(GdiFont& font, const Clip& clip, int x, int y, const unsigned char* text, int count);

// The installed file that draws a family at a weight (FW_*), for the FreeType
// source: fontconfig's answer on the desktop (font/fontconfig.cpp), a fixed
// table in the browser (font/browser.cpp). `exact`: one of the font's family names is the one
// asked for; otherwise it is the closest stand-in there is. False if no font
// can be had.
struct FontFile {
    std::string file;
    int index = 0;       // the face within the file
    std::string family;  // the family name asked for, as the font spells it, or its first one
    bool exact = false;
};
bool FindFontFile(const std::string& family, int weight, FontFile* out);
// The family that stands in for a name no installed font has.
constexpr char kDefaultFace[] = "sans-serif";
// PrepareFontFiles (gdi32.h) is the lookup's as well, or on the page the
// prepared glyphs' (font/prepared.cpp), which read their file then.

}  // namespace platform
