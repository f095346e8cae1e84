// The page's glyph source: the glyphs the build rendered with the FreeType
// source (platform/tools/prepare_glyphs.cpp) for each font request the page's
// text makes, read from the file the page hands the program
// (prepared_file.h). A request the file doesn't hold has no face, as where no
// font is installed; a byte it doesn't hold draws nothing and takes no room;
// a file that is missing or damaged holds nothing.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "common/watch.h"
#include "gdi32/font/face.h"
#include "gdi32/font/prepared_file.h"

namespace platform {

namespace {

// Where the page puts the file (web/index.html), from the program's folder.
const char kPreparedFile[] = "fonts/glyphs.bin";

struct Prepared {
    bool read = false;
    std::vector<PreparedFace> faces;
};

// Read on first use; a new machine (the headless host's Reset) reads it anew.
Prepared& File() {
    static Prepared* prepared = [] {
        watch::OnReplace([] { *prepared = Prepared(); });
        return new Prepared();
    }();
    Prepared& p = *prepared;
    if (p.read) return p;
    p.read = true;
    std::string bytes;
    if (FILE* f = std::fopen(kPreparedFile, "rb")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
        std::fclose(f);
        ReadPrepared(bytes, &p.faces);
    }
    return p;
}

// What an open font keeps: its face's own copy, so that it outlives a new machine.
struct PreparedSource : FaceSource {
    PreparedFace face;
};

}  // namespace

void PrepareFontFiles() { File(); }

bool OpenFace(GdiFont& font) {
    for (const PreparedFace& f : File().faces) {
        if (f.height != font.height || f.width != font.width || f.weight != font.weight ||
            Lower(f.face) != Lower(font.face))
            continue;
        auto source = std::make_unique<PreparedSource>();
        source->face = f;
        font.family = f.family;
        font.ascent = f.ascent;
        font.descent = f.descent;
        font.source = std::move(source);
        return true;
    }
    return false;
}

void RenderGlyph(GdiFont& font, unsigned char byte, GdiFont::Glyph& g) {
    for (const PreparedGlyph& p : static_cast<PreparedSource&>(*font.source).face.glyphs) {
        if (p.byte != byte) continue;
        static_cast<GlyphImage&>(g) = p;
        return;
    }
}

}  // namespace platform
