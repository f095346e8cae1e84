// What the text module (font/text.cpp) asks of a glyph source: a font's
// face opened for its request, and one byte's glyph rendered. Two sources
// answer: FreeType over the installed fonts (font/freetype.cpp: the desktop,
// the tests and the build's glyph tool) and the glyphs the build prepared
// with it (font/prepared.cpp: the page). A program links one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi32/font/font.h"

namespace platform {

// What a source keeps of an open face (FreeType's face, its em and stretch).
struct FaceSource {
    virtual ~FaceSource() = default;
};

// What a source renders of one glyph: the glyph source gives it, the
// prepared glyphs' file keeps it (prepared_file.h).
struct GlyphImage {
    int left = 0, top = 0;  // bitmap origin from the pen position on the baseline
    int columns = 0, rows = 0;
    int advance = 0;
    std::vector<uint8_t> level;  // columns x rows, 0 or 2 to 16 sixteenths of ink
};

struct GdiFont {
    // The request.
    int height = 0;
    int width = 0;
    int weight = FW_NORMAL;
    std::string face;
    // Resolved on first use.
    bool loaded = false;
    bool usable = false;
    std::string family;  // the face name as the installed font spells it
    int ascent = 0;
    int descent = 0;
    std::unique_ptr<FaceSource> source;
    struct Glyph : GlyphImage {  // what the source renders, then:
        bool ready = false;
        // What the text module derives from the levels. The inked pixels as
        // runs along the rows: every pixel in a run has some ink, and none
        // outside one.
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

// Opens the face for the font's request: sets its family, ascent and descent
// (and its source); false if no face can be had for it.
bool OpenFace(GdiFont& font);
// For an open face: one byte's advance, and its bitmap's place, size and
// levels. What the source can't give is left as it was: no bitmap, and for a
// byte the prepared glyphs lack, no advance either.
void RenderGlyph(GdiFont& font, unsigned char byte, GdiFont::Glyph& glyph);

}  // namespace platform
