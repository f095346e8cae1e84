// The page's prepared glyphs draw as FreeType does: every request the page's
// list gives, every character of its list, through the platform's own text
// path (CreateFontA, GetTextExtentPoint32A, GetTextFaceA, TextOutA). Built
// twice for node, over each glyph source:
//
//   vorlani_glyphs_freetype_draw draw REQUESTS CHARACTERS OUT
//       draws them with FreeType and writes what it drew to OUT;
//   vorlani_glyphs_prepared_draw compare REQUESTS CHARACTERS DRAWN SCRATCH
//       draws them with the glyphs in fonts/glyphs.bin (in its working
//       folder, the files the page carries) and holds each against DRAWN: the same face, advance,
//       height and every pixel. Then what it must draw nothing for: a byte
//       the list lacks, a request it lacks, and the file missing, cut short at
//       every length or damaged, each written into the folder SCRATCH.
//
// Each difference is printed with what it was; exit code 1 if there was any.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_lists.h"
#include "headless.h"
#include "platform.h"

namespace {

const COLORREF kLabel = RGB(0x74, 0xFF, 0xFE);

struct Request {
    int height, width, weight;
    std::string face;
    std::string line;  // as the list writes it
};

std::vector<Request> Requests(const char* path) {
    std::vector<Request> requests;
    for (const std::string& line : glyph_lists::Lines(path)) {
        Request r{0, 0, 0, "", line};
        std::istringstream fields(line);
        if (!(fields >> r.height >> r.width >> r.weight)) continue;
        std::getline(fields >> std::ws, r.face);
        requests.push_back(r);
    }
    return requests;
}

// One text drawn in a cell: what the font says of it and every pixel.
struct Drawn {
    std::string what;  // "<request> | <text>"
    std::string face;
    bool measured = false;
    int advance = 0, height = 0;
    std::vector<COLORREF> pixels;
    bool operator==(const Drawn& o) const {
        return face == o.face && measured == o.measured && advance == o.advance && height == o.height &&
               pixels == o.pixels;
    }
};

// `text` in the request's font in a cell of its own: black on white and
// transparent, or in the game's label colour with the text's box filled in
// the background colour (white) on black.
Drawn Draw(const Request& r, const std::string& text, bool opaque) {
    Drawn d;
    d.what = r.line + (opaque ? " | opaque | " : " | ") + text;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, r.face.c_str());
    HGDIOBJ oldFont = SelectObject(dc, font);
    char face[64] = "";
    GetTextFaceA(dc, sizeof face, face);
    d.face = face;
    SIZE size{};
    d.measured = GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    d.advance = size.cx;
    d.height = size.cy;
    // Room for the text and as much again as its height around it, for ink
    // beyond the advance.
    const int w = 16 + d.advance + 2 * d.height, h = 8 + 3 * d.height;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH back = CreateSolidBrush(opaque ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, back);
    Rectangle(dc, -1, -1, w + 1, h + 1);
    SelectObject(dc, oldBrush);
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    SetTextColor(dc, opaque ? kLabel : RGB(0, 0, 0));
    TextOutA(dc, 8 + d.height, 4 + d.height, text.data(), static_cast<int>(text.size()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(back);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return d;
}

// Each character alone, and all of them as one run, each way.
std::vector<Drawn> DrawAll(const std::vector<Request>& requests, const std::string& characters) {
    std::vector<Drawn> all;
    for (const Request& r : requests)
        for (bool opaque : {false, true}) {
            for (char c : characters) all.push_back(Draw(r, std::string(1, c), opaque));
            all.push_back(Draw(r, characters, opaque));
        }
    return all;
}

void Write(const std::vector<Drawn>& all, std::ostream& out) {
    for (const Drawn& d : all) {
        out << d.what << '\n' << d.face << '\n' << d.measured << ' ' << d.advance << ' ' << d.height;
        for (COLORREF p : d.pixels) out << ' ' << p;
        out << '\n';
    }
}

std::vector<Drawn> Read(std::istream& in) {
    std::vector<Drawn> all;
    for (Drawn d; std::getline(in, d.what) && std::getline(in, d.face);) {
        std::string numbers;
        std::getline(in, numbers);
        std::istringstream fields(numbers);
        fields >> d.measured >> d.advance >> d.height;
        for (COLORREF p; fields >> p;) d.pixels.push_back(p);
        all.push_back(d);
        d = Drawn();
    }
    return all;
}

int Pixels(const Drawn& d, COLORREF background) {
    int inked = 0;
    for (COLORREF p : d.pixels) inked += p != background;
    return inked;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Whether the request's font draws no text at all: it can't measure any,
// and TextOutA fails.
bool Unusable(const Request& r, const std::string& text, const std::string& why) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, r.face.c_str());
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE size{};
    const bool measured = GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    const bool drew = TextOutA(dc, 0, 0, text.data(), static_cast<int>(text.size()));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    if (measured || drew)
        std::printf("%s: %s still measures (%d) or draws (%d)\n", why.c_str(), r.line.c_str(), measured, drew);
    return !measured && !drew;
}

// What must draw nothing: a byte the list lacks in a listed request, a
// request the list lacks, and every listed request over a file that is
// missing, cut short or damaged. Returns the faults.
int Nothing(const std::vector<Request>& requests, const std::string& characters, const char* scratch) {
    int faults = 0;
    auto expectNothing = [&](const Request& r, const std::string& text, const std::string& why, bool measured) {
        const Drawn d = Draw(r, text, false);
        if (Pixels(d, RGB(255, 255, 255)) == 0 && d.measured == measured && d.advance == 0) return;
        ++faults;
        std::printf("%s: %s drew %d pixels, measured %d (%d wide)\n", why.c_str(), d.what.c_str(),
                    Pixels(d, RGB(255, 255, 255)), d.measured, d.advance);
    };
    std::string unlisted;
    for (int byte = 1; byte < 256; ++byte)
        if (characters.find(static_cast<char>(byte)) == std::string::npos) unlisted += static_cast<char>(byte);
    for (const Request& r : requests) expectNothing(r, unlisted, "bytes the list lacks", true);
    Request other = requests.front();
    other.height += 1;
    other.line = "a request the file lacks";
    expectNothing(other, characters, "no such request", false);

    std::ifstream in("fonts/glyphs.bin", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (good.size() < 16) {
        std::printf("fonts/glyphs.bin: cannot read it\n");
        return faults + 1;
    }
    if (chdir(scratch) != 0 || (mkdir("fonts", 0755) != 0 && errno != EEXIST)) {
        std::printf("%s: cannot work there\n", scratch);
        return faults + 1;
    }
    struct Case {
        std::string why, bytes;
    };
    std::vector<Case> cases;
    for (size_t n = 0; n < good.size(); ++n)
        cases.push_back({"cut to " + std::to_string(n) + " bytes", good.substr(0, n)});
    cases.push_back({"a byte after the end", good + '\0'});
    std::string magic = good, version = good, level = good;
    magic[0] = 'X';
    version[4] = 2;
    level.back() = 17;  // the last glyph's last level
    cases.push_back({"another magic", magic});
    cases.push_back({"another version", version});
    cases.push_back({"a level above 16", level});
    cases.push_back({"no file", std::string()});
    for (const Case& c : cases) {
        unlink("fonts/glyphs.bin");
        if (c.why != "no file" && !WriteFile("fonts/glyphs.bin", c.bytes)) {
            std::printf("%s: cannot write fonts/glyphs.bin\n", scratch);
            return faults + 1;
        }
        headless::Reset();  // a new machine reads the file anew
        for (const Request& r : requests) faults += !Unusable(r, characters, c.why);
    }
    unlink("fonts/glyphs.bin");
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "draw" && argc == 5) || (mode == "compare" && argc == 6))) {
        std::fprintf(stderr, "usage: %s draw REQUESTS CHARACTERS OUT | compare REQUESTS CHARACTERS DRAWN SCRATCH\n",
                     argv[0]);
        return 2;
    }
    const std::vector<Request> requests = Requests(argv[2]);
    const std::set<unsigned char> listed = glyph_lists::Characters(argv[3]);
    const std::string characters(listed.begin(), listed.end());
    if (requests.empty() || characters.empty()) {
        std::fprintf(stderr, "no requests in %s or no characters in %s\n", argv[2], argv[3]);
        return 1;
    }
    const std::vector<Drawn> drawn = DrawAll(requests, characters);
    if (mode == "draw") {
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        Write(drawn, out);
        return out.flush() ? 0 : 1;
    }
    std::ifstream in(argv[4], std::ios::binary);
    const std::vector<Drawn> freetype = Read(in);
    int faults = 0;
    if (freetype.size() != drawn.size()) {
        std::printf("%s holds %zu texts, %zu drawn here\n", argv[4], freetype.size(), drawn.size());
        ++faults;
    }
    for (size_t i = 0; i < drawn.size() && i < freetype.size(); ++i) {
        const Drawn &f = freetype[i], &p = drawn[i];
        if (p == f && p.what == f.what) continue;
        ++faults;
        int pixels = 0;
        for (size_t k = 0; k < f.pixels.size() && k < p.pixels.size(); ++k) pixels += f.pixels[k] != p.pixels[k];
        std::printf(
            "%s: face \"%s\", prepared \"%s\"; measured %d, %d; advance %d, %d; height %d, %d; %d pixels "
            "differ\n",
            f.what.c_str(), f.face.c_str(), p.face.c_str(), f.measured, p.measured, f.advance, p.advance, f.height,
            p.height, pixels);
    }
    std::printf("%zu requests, %zu characters: %zu texts drawn, %d drawn otherwise than by FreeType\n", requests.size(),
                characters.size(), drawn.size(), faults);
    const int nothing = Nothing(requests, characters, argv[5]);
    std::printf("what must draw nothing: %d faults\n", nothing);
    return faults + nothing == 0 ? 0 : 1;
}
