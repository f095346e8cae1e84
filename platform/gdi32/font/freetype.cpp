// The glyph source over FreeType: a face found by FindFontFile (fontconfig
// on the desktop, a fixed table in the browser), hinted and rendered at the
// request's size, its coverage in seventeen levels as Wine's gdi32 has it.
//
// A face name is matched against the installed fonts' family names, ignoring
// case; any other name, "roman" included, gets the default face, fontconfig's
// "sans-serif".
//
// Sizes are whole pixels per em. A height h > 0 takes the largest em whose
// cell (winAscent + winDescent of the OS/2 table), scaled and rounded, is at
// most h pixels; h < 0 asks for an em of -h pixels. Ascent and descent are the
// OS/2 values scaled and rounded each on its own, so the cell can come out a
// pixel off h. Glyphs are hinted at that em; a width w > 0 then stretches them
// by w over the font's own average width at that em (both whole pixels), and
// each advance is the hinted one stretched and rounded up. Bytes are
// Windows-1252 characters.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>

#include "gdi32/font/face.h"

namespace platform {

namespace {

// What the font keeps of FreeType's face.
struct FreeTypeFace : FaceSource {
    FT_Face ft = nullptr;
    int averageWidth = 0;  // of the unstretched font at its em, whole pixels
    bool stretched = false;
    FT_Matrix stretch{};
    ~FreeTypeFace() override {
        if (ft) FT_Done_Face(ft);
    }
};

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

// x * numerator / denominator rounded to the nearest whole number (halves up), for x, numerator >= 0.
inline int Scale(int64_t x, int64_t numerator, int64_t denominator) {
    return static_cast<int>((2 * x * numerator + denominator) / (2 * denominator));
}

}  // namespace

bool OpenFace(GdiFont& font) {
    if (!Library()) return false;
    FontFile match;
    bool found = !font.face.empty() && FindFontFile(font.face, font.weight, &match) && match.exact;
    if (!found && !FindFontFile(kDefaultFace, font.weight, &match)) return false;
    auto face = std::make_unique<FreeTypeFace>();
    if (FT_New_Face(Library(), match.file.c_str(), match.index, &face->ft) != 0) {
        face->ft = nullptr;
        return false;
    }
    FT_Face ft = face->ft;
    const int64_t unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
    int64_t winAscent = ft->ascender, winDescent = -ft->descender, averageWidth = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        averageWidth = os2->xAvgCharWidth;
    }
    const int64_t cell = winAscent + winDescent;
    if (winAscent < 0 || winDescent < 0 || cell <= 0) return false;
    // Pixels per em: the largest whose cell rounds to at most the height asked for.
    const int64_t height = font.height == 0 ? 16 : font.height;
    int64_t em = height < 0 ? -height : ((2 * height + 1) * unitsPerEm - 1) / (2 * cell);
    em = std::clamp<int64_t>(em, 1, 0xFFFF);
    font.ascent = Scale(winAscent, em, unitsPerEm);
    font.descent = Scale(winDescent, em, unitsPerEm);
    if (averageWidth <= 0) {
        // No OS/2 average: take the x's advance, or half an em.
        averageWidth = unitsPerEm / 2;
        if (FT_Load_Char(ft, 'x', FT_LOAD_NO_SCALE) == 0 && ft->glyph->advance.x > 0)
            averageWidth = ft->glyph->advance.x;
    }
    face->averageWidth = std::max(1, Scale(averageWidth, em, unitsPerEm));
    if (FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em)) != 0) return false;
    if (font.width > 0 && font.width != face->averageWidth) {
        face->stretched = true;
        face->stretch.xx =
            static_cast<FT_Fixed>((int64_t(font.width) * 65536 + face->averageWidth / 2) / face->averageWidth);
        face->stretch.yy = 0x10000;
    }
    font.family = match.family;
    font.source = std::move(face);
    return true;
}

void RenderGlyph(GdiFont& font, unsigned char byte, GdiFont::Glyph& g) {
    auto& face = static_cast<FreeTypeFace&>(*font.source);
    // A zero byte is drawn as the missing-glyph box, like any character the font lacks.
    FT_UInt index = byte == 0 ? 0 : FT_Get_Char_Index(face.ft, CodePoint(byte));
    if (FT_Load_Glyph(face.ft, index, FT_LOAD_DEFAULT | (face.stretched ? FT_LOAD_NO_BITMAP : 0)) != 0) return;
    FT_GlyphSlot slot = face.ft->glyph;
    // The hinted advance in whole pixels, stretched and rounded up.
    const int64_t advance = (slot->advance.x + 32) >> 6;
    g.advance =
        static_cast<int>(font.width > 0 ? (advance * font.width + face.averageWidth - 1) / face.averageWidth : advance);
    if (face.stretched && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &face.stretch);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0 || b.num_grays < 2) return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.columns = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.level.resize(static_cast<size_t>(g.columns) * g.rows);
    for (int r = 0; r < g.rows; ++r) {
        const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        uint8_t* dst = g.level.data() + static_cast<size_t>(r) * g.columns;
        for (int c = 0; c < g.columns; ++c) {
            // Coverage in seventeen steps; the faintest step leaves the pixel alone.
            const int coverage = b.num_grays == 256 ? src[c] : src[c] * 255 / (b.num_grays - 1);
            const int level = coverage * 17 / 256;
            dst[c] = static_cast<uint8_t>(level < 2 ? 0 : level);
        }
    }
}

}  // namespace platform
