// gdi32's text: glyphs from FreeType, antialiased and blended into the
// surface the way Wine's gdi32 does. Which file holds a face is FindFontFile's
// to say (fontconfig on the desktop, a fixed table in the browser).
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32/font/font.h"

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
    std::string family;  // the face name as the installed font spells it
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0;  // of the unstretched font at its em, whole pixels
    bool stretched = false;
    FT_Matrix stretch{};
    struct Glyph {
        bool ready = false;
        int left = 0, top = 0;  // bitmap origin from the pen position on the baseline
        int columns = 0, rows = 0;
        int advance = 0;
        std::vector<uint8_t> level;  // columns x rows, 0 to 16 sixteenths of ink
        // The inked pixels as runs along the rows: every pixel in a run has
        // some ink, and none outside one.
        struct Run {
            uint16_t row, column, length;
        };
        std::vector<Run> runs;
        // Beside each level, the weights Mix gives it (kLighterWeight[level]
        // and [16 - level]), for blending several pixels at once.
        std::vector<uint8_t> lighter, darker;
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

// x * numerator / denominator rounded to the nearest whole number (halves up), for x, numerator >= 0.
inline int Scale(int64_t x, int64_t numerator, int64_t denominator) {
    return static_cast<int>((2 * x * numerator + denominator) / (2 * denominator));
}

void Load(GdiFont& font) {
    if (font.loaded) return;
    font.loaded = true;
    if (!Library()) return;
    FontFile match;
    bool found = !font.face.empty() && FindFontFile(font.face, font.weight, &match) && match.exact;
    if (!found && !FindFontFile(kDefaultFace, font.weight, &match)) return;
    if (FT_New_Face(Library(), match.file.c_str(), match.index, &font.ft) != 0) {
        font.ft = nullptr;
        return;
    }
    FT_Face ft = font.ft;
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
    if (winAscent < 0 || winDescent < 0 || cell <= 0) return;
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
    font.averageWidth = std::max(1, Scale(averageWidth, em, unitsPerEm));
    if (FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em)) != 0) return;
    if (font.width > 0 && font.width != font.averageWidth) {
        font.stretched = true;
        font.stretch.xx =
            static_cast<FT_Fixed>((int64_t(font.width) * 65536 + font.averageWidth / 2) / font.averageWidth);
        font.stretch.yy = 0x10000;
    }
    font.family = match.family;
    font.usable = true;
}

// The weight of the lighter colour at each level of ink: the text colour's
// where it is the lighter, the background's (at 16 - level) where that is.
// Each channel comes out as darker + (lighter - darker) * weight / 255, rounded down.
const uint32_t kLighterWeight[17] = {0, 77, 104, 124, 140, 154, 167, 178, 189, 199, 208, 217, 225, 233, 240, 248, 255};

const GdiFont::Glyph& GlyphOf(GdiFont& font, unsigned char byte) {
    GdiFont::Glyph& g = font.glyphs[byte];
    if (g.ready) return g;
    g.ready = true;
    // A zero byte is drawn as the missing-glyph box, like any character the font lacks.
    FT_UInt index = byte == 0 ? 0 : FT_Get_Char_Index(font.ft, CodePoint(byte));
    if (FT_Load_Glyph(font.ft, index, FT_LOAD_DEFAULT | (font.stretched ? FT_LOAD_NO_BITMAP : 0)) != 0) return g;
    FT_GlyphSlot slot = font.ft->glyph;
    // The hinted advance in whole pixels, stretched and rounded up.
    const int64_t advance = (slot->advance.x + 32) >> 6;
    g.advance =
        static_cast<int>(font.width > 0 ? (advance * font.width + font.averageWidth - 1) / font.averageWidth : advance);
    if (font.stretched && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &font.stretch);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0 || b.num_grays < 2) return g;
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
        for (int c = 0; c < g.columns;) {
            if (dst[c] == 0) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < g.columns && dst[c] != 0) ++c;
            g.runs.push_back(GdiFont::Glyph::Run{static_cast<uint16_t>(r), static_cast<uint16_t>(start),
                                                 static_cast<uint16_t>(c - start)});
        }
    }
    for (uint8_t level : g.level) {
        g.lighter.push_back(static_cast<uint8_t>(kLighterWeight[level]));
        g.darker.push_back(static_cast<uint8_t>(kLighterWeight[16 - level]));
    }
    return g;
}

// x / 255 rounded down, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) { return (x + 1 + ((x + 1) >> 8)) >> 8; }

inline uint32_t MixChannel(uint32_t background, uint32_t ink, uint32_t level) {
    if (ink >= background) return background + Div255((ink - background) * kLighterWeight[level]);
    return ink + Div255((background - ink) * kLighterWeight[16 - level]);
}

// A pixel `level` sixteenths covered by the ink.
inline uint32_t Mix(uint32_t background, uint32_t ink, uint32_t level) {
    return MixChannel((background >> 16) & 0xFF, (ink >> 16) & 0xFF, level) << 16 |
           MixChannel((background >> 8) & 0xFF, (ink >> 8) & 0xFF, level) << 8 |
           MixChannel(background & 0xFF, ink & 0xFF, level);
}

// Blends a glyph in `ink` onto the surface, its bitmap's top-left at (x, y),
// as far as it lies inside `clip`.
bool Blend(host::Pixels& p, const Clip& clip, const GdiFont::Glyph& g, int x, int y, uint32_t ink) {
    const int c0 = std::max(0, clip.x0 - x), c1 = std::min(g.columns, clip.x1 - x);
    const int r0 = std::max(0, clip.y0 - y), r1 = std::min(g.rows, clip.y1 - y);
    if (c0 >= c1 || r0 >= r1) return false;
#if defined(__SSE2__)
    // Mix for four pixels at once: in each channel the darker colour, plus
    // the difference weighted towards the lighter, in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i inks = _mm_set1_epi32(static_cast<int>(ink));
    auto weighted = [&](__m128i difference, __m128i weight) {  // 8 lanes: Div255(difference * weight)
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(difference, weight), one);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    auto mix4 = [&](uint32_t* px, const uint8_t* lighter, const uint8_t* darker) {
        auto spread = [&](const uint8_t* four) {  // each pixel's byte four times over, for its channels
            int bytes;
            std::memcpy(&bytes, four, sizeof bytes);
            const __m128i b = _mm_cvtsi32_si128(bytes);
            const __m128i twice = _mm_unpacklo_epi8(b, b);
            return _mm_unpacklo_epi16(twice, twice);
        };
        const __m128i background = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i low = _mm_min_epu8(background, inks), high = _mm_max_epu8(background, inks);
        const __m128i inkLighter = _mm_cmpeq_epi8(high, inks);
        const __m128i weight =
            _mm_or_si128(_mm_and_si128(inkLighter, spread(lighter)), _mm_andnot_si128(inkLighter, spread(darker)));
        const __m128i difference = _mm_sub_epi8(high, low);
        const __m128i step =
            _mm_packus_epi16(weighted(_mm_unpacklo_epi8(difference, zero), _mm_unpacklo_epi8(weight, zero)),
                             weighted(_mm_unpackhi_epi8(difference, zero), _mm_unpackhi_epi8(weight, zero)));
        const __m128i out = _mm_and_si128(_mm_add_epi8(low, step), _mm_set1_epi32(0xFFFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
    };
#endif
    const size_t stride = static_cast<size_t>(p.width);
    bool wrote = false;
    for (const GdiFont::Glyph::Run& run : g.runs) {
        if (run.row < r0 || run.row >= r1) continue;
        const int from = std::max<int>(run.column, c0), to = std::min<int>(run.column + run.length, c1);
        if (from >= to) continue;
        wrote = true;
        uint32_t* px = p.data.data() + static_cast<size_t>(y + run.row) * stride + (x + from);
        const size_t at = static_cast<size_t>(run.row) * g.columns + from;
        const uint8_t* level = g.level.data() + at;
        int n = to - from;
#if defined(__SSE2__)
        for (size_t i = at; n >= 4; n -= 4, px += 4, level += 4, i += 4)
            mix4(px, g.lighter.data() + i, g.darker.data() + i);
#endif
        for (; n > 0; --n, ++px, ++level) *px = *level == 16 ? ink : Mix(*px, ink, *level);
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

// Where the run's glyphs stand: each one's bitmap with its top-left corner at
// (x, y) of `at`.
template <typename At>
void EachGlyph(GdiFont& font, int x, int y, const unsigned char* text, int count, At at) {
    const int64_t baseline = int64_t(y) + font.ascent;
    int64_t pen = x;
    for (int i = 0; i < count; ++i) {
        const GdiFont::Glyph& g = GlyphOf(font, text[i]);
        if (g.columns > 0 && pen > -(1 << 20) && pen < (1 << 20) && baseline > -(1 << 20) && baseline < (1 << 20))
            at(g, static_cast<int>(pen) + g.left, static_cast<int>(baseline) - g.top);
        pen += g.advance;
    }
}

bool DrawTextRun(GdiFont& font, host::Pixels& surface, const Clip& clip, int x, int y, const unsigned char* text,
                 int count, uint32_t ink) {
    if (!GdiFontUsable(font)) return false;
    bool wrote = false;
    EachGlyph(font, x, y, text, count,
              [&](const GdiFont::Glyph& g, int gx, int gy) { wrote |= Blend(surface, clip, g, gx, gy, ink); });
    return wrote;
}

Clip TextRunInk(GdiFont& font, const Clip& clip, int x, int y, const unsigned char* text, int count) {
    Clip box{clip.x1, clip.y1, clip.x0, clip.y0};
    if (!GdiFontUsable(font)) return Clip{};
    EachGlyph(font, x, y, text, count, [&](const GdiFont::Glyph& g, int gx, int gy) {
        box.x0 = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(box.x0, gx), clip.x0, clip.x1));
        box.y0 = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(box.y0, gy), clip.y0, clip.y1));
        box.x1 =
            static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(box.x1, int64_t(gx) + g.columns), clip.x0, clip.x1));
        box.y1 =
            static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(box.y1, int64_t(gy) + g.rows), clip.y0, clip.y1));
    });
    return box.Empty() ? Clip{} : box;
}

}  // namespace platform
