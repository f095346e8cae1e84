// gdi32's text: fonts found through fontconfig, glyphs from FreeType,
// antialiased in greyscale and blended into the surface.
//
// A request of height h > 0 gives a font whose cell (winAscent + winDescent
// of the OS/2 table) is h pixels, as Windows maps a positive height; h < 0 asks
// for an em of -h pixels. A width w > 0 stretches x so that the OS/2 average
// character width comes out as w pixels. Bytes are Windows-1252 characters.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32_font.h"

namespace platform {

struct GdiFont {
    // The request.
    int height = 0;
    int width = 0;
    int weight = FW_NORMAL;
    std::string face;
    // Resolved on first use.
    bool loaded = false;
    bool usable = false;
    FT_Face ft = nullptr;
    std::string family;
    int ascent = 0;
    int descent = 0;
    struct Glyph {
        bool ready = false;
        int left = 0, top = 0;  // bitmap origin from the pen position on the baseline
        int columns = 0, rows = 0;
        int advance = 0;
        std::vector<uint8_t> coverage;  // columns x rows, 0 to 255
        // The inked pixels alone, for drawing a glyph that lies wholly on the surface.
        struct Ink {
            uint16_t row, column;
            uint8_t alpha;
        };
        std::vector<Ink> solid;    // full coverage: the text colour itself
        std::vector<Ink> partial;  // blended
    };
    Glyph glyphs[256];
};

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the rest are their own code points.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline uint32_t CodePoint(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte; }

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

bool FontconfigReady() {
    static bool ready = [] {
        if (FcInit() != FcTrue) return false;
        // We keep no fontconfig object past a lookup, so its configuration can go at exit.
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

// The generic family standing in for a face that is not installed.
const char* GenericFamily(const std::string& face) {
    std::string f = Lower(face);
    auto has = [&](const char* word) { return f.find(word) != std::string::npos; };
    if (has("mono") || has("courier") || has("console") || has("fixed") || has("terminal")) return "monospace";
    if (has("sans")) return "sans-serif";
    if (has("roman") || has("serif") || has("times") || has("georgia") || has("garamond") || has("book") ||
        has("century") || has("palatino"))
        return "serif";
    return "sans-serif";
}

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    bool exact = false;  // one of the font's family names is the one asked for
};

bool FindFont(const std::string& family, int weight, Match* out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        out->file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
        FcChar8* name = nullptr;
        out->family.clear();
        out->exact = false;
        const std::string wanted = Lower(family);
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0) out->family = reinterpret_cast<const char*>(name);
            if (Lower(reinterpret_cast<const char*>(name)) == wanted) out->exact = true;
        }
        ok = true;
    }
    FcPatternDestroy(found);
    return ok;
}

void Load(GdiFont& font) {
    if (font.loaded) return;
    font.loaded = true;
    if (!Library() || !FontconfigReady()) return;
    Match match;
    bool found = !font.face.empty() && FindFont(font.face, font.weight, &match) && match.exact;
    if (!found && !FindFont(GenericFamily(font.face), font.weight, &match)) return;
    if (FT_New_Face(Library(), match.file.c_str(), match.index, &font.ft) != 0) {
        font.ft = nullptr;
        return;
    }
    FT_Face ft = font.ft;
    const double unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
    double winAscent = ft->ascender, winDescent = -ft->descender, averageWidth = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        averageWidth = os2->xAvgCharWidth;
    }
    if (winAscent + winDescent <= 0) return;
    // Pixels per font unit, vertically.
    double scale;
    if (font.height < 0) {
        scale = -font.height / unitsPerEm;
    } else {
        int cell = font.height > 0 ? font.height : 16;
        scale = cell / (winAscent + winDescent);
    }
    font.ascent = static_cast<int>(std::lround(winAscent * scale));
    font.descent = font.height > 0 ? font.height - font.ascent : static_cast<int>(std::lround(winDescent * scale));
    double xScale = font.width > 0 && averageWidth > 0 ? font.width / averageWidth : scale;
    FT_F26Dot6 xPpem = static_cast<FT_F26Dot6>(std::lround(xScale * unitsPerEm * 64));
    FT_F26Dot6 yPpem = static_cast<FT_F26Dot6>(std::lround(scale * unitsPerEm * 64));
    if (FT_Set_Char_Size(ft, std::max<FT_F26Dot6>(xPpem, 1), std::max<FT_F26Dot6>(yPpem, 1), 72, 72) != 0) return;
    font.family = match.family;
    font.usable = true;
}

const GdiFont::Glyph& GlyphOf(GdiFont& font, unsigned char byte) {
    GdiFont::Glyph& g = font.glyphs[byte];
    if (g.ready) return g;
    g.ready = true;
    // A zero byte is drawn as the missing-glyph box, like any character the font lacks.
    FT_UInt index = byte == 0 ? 0 : FT_Get_Char_Index(font.ft, CodePoint(byte));
    if (FT_Load_Glyph(font.ft, index, FT_LOAD_DEFAULT) != 0) return g;
    FT_GlyphSlot slot = font.ft->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.columns = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.coverage.resize(static_cast<size_t>(g.columns) * g.rows);
    for (int r = 0; r < g.rows; ++r) {
        const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(r) * g.columns;
        if (b.num_grays == 256) {
            std::memcpy(dst, src, g.columns);
        } else {
            for (int c = 0; c < g.columns; ++c) dst[c] = static_cast<uint8_t>(src[c] * 255 / (b.num_grays - 1));
        }
        for (int c = 0; c < g.columns; ++c) {
            const GdiFont::Glyph::Ink ink{static_cast<uint16_t>(r), static_cast<uint16_t>(c), dst[c]};
            if (ink.alpha == 255)
                g.solid.push_back(ink);
            else if (ink.alpha != 0)
                g.partial.push_back(ink);
        }
    }
    return g;
}

// Blends a glyph's coverage in `ink` onto the surface, its bitmap's top-left at (x, y).
bool Blend(host::Pixels& p, const GdiFont::Glyph& g, int x, int y, uint32_t ink) {
    const int rows = RowsOf(p);
    const int c0 = std::max(0, -x), c1 = std::min(g.columns, p.width - x);
    const int r0 = std::max(0, -y), r1 = std::min(g.rows, rows - y);
    if (c0 >= c1 || r0 >= r1) return false;
    // Red and blue are blended side by side in one word, green on its own; each
    // channel sum fits 16 bits, and with u = t + 128, (u + (u >> 8)) >> 8 is t / 255 rounded.
    const uint32_t inkRB = ink & 0xFF00FF, inkG = ink & 0xFF00;
    auto mix = [&](uint32_t bg, uint32_t a) {
        const uint32_t na = 255 - a;
        uint32_t rb = (bg & 0xFF00FF) * na + inkRB * a + 0x800080;
        rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
        uint32_t g8 = ((bg >> 8) & 0xFF) * na + (inkG >> 8) * a + 0x80;
        g8 = ((g8 + (g8 >> 8)) >> 8) & 0xFF;
        return rb | (g8 << 8);
    };
    if (c0 == 0 && r0 == 0 && c1 == g.columns && r1 == g.rows) {
        uint32_t* origin = p.data.data() + static_cast<size_t>(y) * p.width + x;
        const size_t stride = static_cast<size_t>(p.width);
        for (const auto& i : g.solid) origin[i.row * stride + i.column] = ink;
        for (const auto& i : g.partial) {
            uint32_t& px = origin[i.row * stride + i.column];
            px = mix(px, i.alpha);
        }
        return !g.solid.empty() || !g.partial.empty();
    }
    bool wrote = false;
    for (int r = r0; r < r1; ++r) {
        const uint8_t* cover = g.coverage.data() + static_cast<size_t>(r) * g.columns;
        uint32_t* row = p.data.data() + static_cast<size_t>(y + r) * p.width + x;
        for (int c = c0; c < c1; ++c) {
            const uint32_t a = cover[c];
            if (a == 0) continue;
            wrote = true;
            if (a == 255) {
                row[c] = ink;
                continue;
            }
            row[c] = mix(row[c], a);
        }
    }
    return wrote;
}

}  // namespace

GdiFont* CreateGdiFont(int height, int width, int weight, const char* face) {
    auto* font = new GdiFont;
    font->height = height;
    font->width = width < 0 ? -width : width;
    font->weight = weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
    font->face = face ? std::string(face, strnlen(face, 31)) : std::string();
    return font;
}

void DestroyGdiFont(GdiFont* font) {
    if (!font) return;
    if (font->ft) FT_Done_Face(font->ft);
    delete font;
}

bool GdiFontUsable(GdiFont& font) {
    Load(font);
    return font.usable;
}

std::string InstalledFamily(GdiFont& font) { return GdiFontUsable(font) ? font.family : std::string(); }

int GdiFontHeight(GdiFont& font) { return GdiFontUsable(font) ? font.ascent + font.descent : 0; }

int64_t TextRunWidth(GdiFont& font, const unsigned char* text, int count) {
    if (!GdiFontUsable(font)) return 0;
    int64_t width = 0;
    for (int i = 0; i < count; ++i) width += GlyphOf(font, text[i]).advance;
    return width;
}

bool DrawTextRun(GdiFont& font, host::Pixels& surface, int x, int y, const unsigned char* text, int count,
                 uint32_t ink) {
    if (!GdiFontUsable(font)) return false;
    const int64_t baseline = int64_t(y) + font.ascent;
    int64_t pen = x;
    bool wrote = false;
    for (int i = 0; i < count; ++i) {
        const GdiFont::Glyph& g = GlyphOf(font, text[i]);
        if (g.columns > 0 && pen > -(1 << 20) && pen < (1 << 20) && baseline > -(1 << 20) && baseline < (1 << 20))
            wrote |= Blend(surface, g, static_cast<int>(pen) + g.left, static_cast<int>(baseline) - g.top, ink);
        pen += g.advance;
    }
    return wrote;
}

}  // namespace platform
