// The page's font, cut to the characters the game's text draws
// (web/cut_font.py, to the list in web/font-characters.txt), draws each of
// them as the whole font does, and every other byte as the whole font draws
// the missing glyph (the box): at the game's size and at a few others, each
// advance and every pixel TextOutA puts down, through the platform's own
// text path.
//
//   vorlani_font_cut_test FULL CUT CHARACTERS      (paths on this machine)
//
// Built for node: the files are read through a mount of the machine's file
// system, and the fonts put in turn where the browser's font table looks for
// DejaVu Sans. Prints the advance of every listed character at the game's
// size; exits 1 if any byte is drawn otherwise, naming each.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "font_characters.h"
#include "platform.h"

namespace {

const char kFacePath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Request {
    int height, width, weight;
    const char* face;
};
// The game's own font first, then others the text path treats differently:
// a cell height, an em height, larger and smaller, and a narrow stretch.
const Request kRequests[] = {
    {16, 16, 0, "roman"},
    {16, 0, FW_NORMAL, "DejaVu Sans"},
    {-12, 0, FW_NORMAL, "DejaVu Sans"},
    {-9, 0, FW_NORMAL, "sans-serif"},
    {32, 0, FW_NORMAL, "DejaVu Sans"},
    {20, 7, FW_NORMAL, "DejaVu Sans"},
};

const int kCellW = 72, kCellH = 48;

// What one character comes out as: its advance and the pixels of its cell.
struct Drawn {
    int advance = 0, height = 0;
    std::vector<COLORREF> pixels;
    bool operator==(const Drawn& o) const { return advance == o.advance && height == o.height && pixels == o.pixels; }
};

std::string ReadHostFile(const std::string& path) {
    std::ifstream in("/host" + path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Install(const std::string& from) {
    const std::string bytes = ReadHostFile(from);
    std::ofstream out(kFacePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

// Every byte in every request, drawn black on white at (8, 4) of a cell; 0 is
// the missing glyph in any font.
std::vector<std::vector<Drawn>> DrawAll() {
    std::vector<std::vector<Drawn>> all;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kCellW, kCellH);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    for (const Request& r : kRequests) {
        HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, r.face);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        std::vector<Drawn> row(256);
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            Drawn& d = row[byte];
            SIZE size{};
            GetTextExtentPoint32A(dc, &c, 1, &size);
            d.advance = size.cx;
            d.height = size.cy;
            HGDIOBJ oldBrush = SelectObject(dc, white);
            Rectangle(dc, -1, -1, kCellW + 1, kCellH + 1);
            SelectObject(dc, oldBrush);
            TextOutA(dc, 8, 4, &c, 1);
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW; ++x) d.pixels.push_back(GetPixel(dc, x, y));
        }
        all.push_back(std::move(row));
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    DeleteObject(white);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorlani_font_cut_test FULL CUT CHARACTERS\n");
        return 2;
    }
    EM_ASM({
        FS.mkdir('/host');
        FS.mount(NODEFS, {root : '/'}, '/host');
    });
    for (const char* dir :
         {"/usr", "/usr/share", "/usr/share/fonts", "/usr/share/fonts/truetype", "/usr/share/fonts/truetype/dejavu"})
        mkdir(dir, 0755);
    const std::set<unsigned char> characters = font_characters::Parse(ReadHostFile(argv[3]));
    std::vector<bool> listed(256);
    for (unsigned char c : characters) listed[c] = true;
    if (characters.empty()) {
        std::fprintf(stderr, "no characters listed in %s\n", argv[3]);
        return 1;
    }
    std::vector<std::vector<Drawn>> drawn[2];
    for (int i = 0; i < 2; ++i) {
        if (!Install(argv[1 + i])) {
            std::fprintf(stderr, "cannot read %s\n", argv[1 + i]);
            return 1;
        }
        drawn[i] = DrawAll();
    }
    std::printf("advances at the game's size (16 by 16, \"roman\"), full font = cut font:\n");
    std::string line;
    for (int byte = 0; byte < 256; ++byte) {
        if (!listed[byte]) continue;
        char cell[24];
        std::snprintf(cell, sizeof cell, " %02X:%d", byte, drawn[0][0][byte].advance);
        if (drawn[1][0][byte].advance != drawn[0][0][byte].advance)
            std::snprintf(cell, sizeof cell, " %02X:%d/%d", byte, drawn[0][0][byte].advance, drawn[1][0][byte].advance);
        line += cell;
    }
    std::printf("%s\n", line.c_str());
    int differing = 0;
    for (size_t r = 0; r < drawn[0].size(); ++r)
        for (int byte = 0; byte < 256; ++byte) {
            // A byte the list leaves out comes out as the whole font's missing glyph.
            const Drawn &full = drawn[0][r][listed[byte] ? byte : 0], &cut = drawn[1][r][byte];
            if (full == cut) continue;
            ++differing;
            int pixels = 0;
            for (size_t p = 0; p < full.pixels.size() && p < cut.pixels.size(); ++p)
                pixels += full.pixels[p] != cut.pixels[p];
            std::printf(
                "byte 0x%02X (%s) at height %d width %d: advance %d, cut %d; height %d, cut %d; %d pixels differ\n",
                byte, listed[byte] ? "listed" : "not listed: the missing glyph", kRequests[r].height,
                kRequests[r].width, full.advance, cut.advance, full.height, cut.height, pixels);
        }
    std::printf(
        "%zu characters listed, the rest of the 256 bytes the missing glyph; at %zu sizes: %d drawn otherwise "
        "by the cut font\n",
        characters.size(), drawn[0].size(), differing);
    return differing == 0 ? 0 : 1;
}
