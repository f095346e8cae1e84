// Where a face is installed, for the FreeType source built with emcc (the
// tests under node, and the build's glyph tool, which renders the page's
// glyphs): there is no fontconfig there, so the faces are a fixed table of
// DejaVu files at the paths Debian's fonts-dejavu-core gives them, read where
// they are through node's file system. A face that isn't there gives way to
// one that is, as fontconfig gives way to what is installed. The page itself
// has no fonts: it draws the prepared glyphs (font/prepared.cpp).
#include <sys/stat.h>

#include "gdi32/font/font.h"

namespace platform {

namespace {

struct Face {
    const char* family;
    bool bold;
    const char* file;
};

#define VORLANI_DEJAVU "/usr/share/fonts/truetype/dejavu/"
const Face kFaces[] = {
    {"DejaVu Serif", false, VORLANI_DEJAVU "DejaVuSerif.ttf"},
    {"DejaVu Serif", true, VORLANI_DEJAVU "DejaVuSerif-Bold.ttf"},
    {"DejaVu Sans", false, VORLANI_DEJAVU "DejaVuSans.ttf"},
    {"DejaVu Sans", true, VORLANI_DEJAVU "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", false, VORLANI_DEJAVU "DejaVuSansMono.ttf"},
    {"DejaVu Sans Mono", true, VORLANI_DEJAVU "DejaVuSansMono-Bold.ttf"},
};
#undef VORLANI_DEJAVU

// The generic names fontconfig knows, and the family each stands for there.
const struct {
    const char* generic;
    const char* family;
} kGeneric[] = {{"serif", "DejaVu Serif"}, {"sans-serif", "DejaVu Sans"}, {"monospace", "DejaVu Sans Mono"}};

const char* kFallback = "DejaVu Sans";

bool IsFile(const char* file) {
    struct stat st;
    return stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

// The file of `family` nearest the weight that is there: the asked-for
// weight, then the other one.
const Face* Nearest(const char* family, bool bold) {
    for (bool b : {bold, !bold})
        for (const Face& f : kFaces)
            if (Lower(family) == Lower(f.family) && f.bold == b && IsFile(f.file)) return &f;
    return nullptr;
}

}  // namespace

bool FindFontFile(const std::string& family, int weight, FontFile* out) {
    const bool bold = weight > 550;  // nearer 700 than 400, as fontconfig would pick
    const char* wanted = nullptr;
    for (const auto& g : kGeneric)
        if (Lower(family) == g.generic) wanted = g.family;
    for (const Face& f : kFaces)
        if (Lower(family) == Lower(f.family)) wanted = f.family;
    const Face* face = wanted ? Nearest(wanted, bold) : nullptr;
    if (!face) face = Nearest(kFallback, bold);
    for (size_t i = 0; !face && i < sizeof kFaces / sizeof kFaces[0]; ++i)
        if (IsFile(kFaces[i].file)) face = &kFaces[i];
    if (!face) return false;
    out->file = face->file;
    out->index = 0;
    out->family = face->family;
    out->exact = Lower(family) == Lower(face->family);
    return true;
}

void PrepareFontFiles() {}  // a fixed table: nothing to read ahead

}  // namespace platform
