// The prepared glyphs' file: the build renders the page's text with the
// FreeType source (platform/tools/prepare_glyphs.cpp) and writes it here;
// the page's glyph source (font/prepared.cpp) reads it. All little-endian:
//
//   "VGLY", u16 version (1), u16 faces, then each face:
//     i32 height, width, weight     the request, as CreateGdiFont keeps it
//     u8 n, n bytes                 the request's face name
//     u8 n, n bytes                 the family it came out as
//     i16 ascent, descent
//     u16 glyphs, then each glyph:
//       u8 byte, i16 advance, left, top, u16 columns, rows,
//       columns x rows levels (0 to 16), row by row
//
// and nothing after the last face.
#pragma once

#include <string>
#include <vector>

#include "gdi32/font/face.h"

namespace platform {

struct PreparedGlyph : GlyphImage {
    unsigned char byte = 0;
};
struct PreparedFace {
    int height = 0, width = 0, weight = 0;
    std::string face, family;
    int ascent = 0, descent = 0;
    std::vector<PreparedGlyph> glyphs;  // each byte at most once
};

// The file's bytes for these faces; false if a value doesn't fit its field.
bool WritePrepared(const std::vector<PreparedFace>& faces, std::string* bytes);
// The faces the bytes hold; false, with none, if they are not such a file.
bool ReadPrepared(const std::string& bytes, std::vector<PreparedFace>* faces);

}  // namespace platform
