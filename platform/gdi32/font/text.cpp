// gdi32's text: a font's glyphs, from its glyph source (face.h), antialiased
// and blended into the surface the way Wine's gdi32 does, and the runs of
// text they make. Bytes are Windows-1252 characters.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32/font/face.h"

namespace platform {

namespace {

void Load(GdiFont& font) {
    if (font.loaded) return;
    font.loaded = true;
    font.usable = OpenFace(font);
}

// The weight of the lighter colour at each level of ink: the text colour's
// where it is the lighter, the background's (at 16 - level) where that is.
// Each channel comes out as darker + (lighter - darker) * weight / 255, rounded down.
const uint32_t kLighterWeight[17] = {0, 77, 104, 124, 140, 154, 167, 178, 189, 199, 208, 217, 225, 233, 240, 248, 255};

const GdiFont::Glyph& GlyphOf(GdiFont& font, unsigned char byte) {
    GdiFont::Glyph& g = font.glyphs[byte];
    if (g.ready) return g;
    g.ready = true;
    RenderGlyph(font, byte, g);
    for (int r = 0; r < g.rows; ++r) {
        const uint8_t* level = g.level.data() + static_cast<size_t>(r) * g.columns;
        for (int c = 0; c < g.columns;) {
            if (level[c] == 0) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < g.columns && level[c] != 0) ++c;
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

void DestroyGdiFont(GdiFont* font) { delete font; }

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
