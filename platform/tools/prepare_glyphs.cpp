// The build's glyph tool: renders what the page's text draws with the
// FreeType source, as the desktop draws it, into the file the page's glyph
// source reads (gdi32/font/prepared_file.h).
//
//   prepare_glyphs REQUESTS CHARACTERS OUT
//
// REQUESTS lists the font requests, one a line: height, width, weight and
// the face name (the rest of the line), as the game hands them to
// CreateFontA. CHARACTERS lists the characters: every line gives its bytes.
// In both, a line that begins with # is a comment. Built for node with its
// file system, so the fonts are read where the browser's font table names
// them (gdi32/font/browser.cpp). A request no face can be had for, or a list
// that can't be read, ends it with one line and exit code 1.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gdi32/font/face.h"
#include "gdi32/font/prepared_file.h"

namespace {

bool ReadLines(const char* path, std::vector<std::string>* lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != '#') lines->push_back(line);
    return true;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "prepare_glyphs: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platform;
    if (argc != 4) return Fail("usage: prepare_glyphs REQUESTS CHARACTERS OUT");
    std::vector<std::string> requests, characterLines;
    if (!ReadLines(argv[1], &requests)) return Fail(std::string("cannot read ") + argv[1]);
    if (!ReadLines(argv[2], &characterLines)) return Fail(std::string("cannot read ") + argv[2]);
    std::set<unsigned char> characters;
    for (const std::string& line : characterLines) characters.insert(line.begin(), line.end());

    std::vector<PreparedFace> faces;
    for (const std::string& line : requests) {
        std::istringstream fields(line);
        int height = 0, width = 0, weight = 0;
        std::string face;
        if (!(fields >> height >> width >> weight)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return Fail("not a request: \"" + line + "\"");
        }
        std::getline(fields >> std::ws, face);
        GdiFont* font = CreateGdiFont(height, width, weight, face.c_str());
        if (!OpenFace(*font)) return Fail("no face for the request \"" + line + "\"");
        PreparedFace prepared;
        prepared.height = font->height;
        prepared.width = font->width;
        prepared.weight = font->weight;
        prepared.face = font->face;
        prepared.family = font->family;
        prepared.ascent = font->ascent;
        prepared.descent = font->descent;
        for (unsigned char byte : characters) {
            GdiFont::Glyph g;
            RenderGlyph(*font, byte, g);
            PreparedGlyph p;
            static_cast<GlyphImage&>(p) = g;
            p.byte = byte;
            prepared.glyphs.push_back(p);
        }
        faces.push_back(prepared);
        DestroyGdiFont(font);
    }
    std::string bytes;
    if (!WritePrepared(faces, &bytes)) return Fail("a glyph doesn't fit the file's fields");
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
