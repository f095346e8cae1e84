// The page's font, cut to the characters the game's text can ask for
// (web/cut_font.py), draws every byte as the whole font does: each of the 255
// characters at the game's size and at a few others, its advance and every
// pixel TextOutA puts down, through the platform's own text path.
//
//   vorlani_font_cut_test FULL CUT       (both paths on this machine)
//
// Built for node: the two files are read through a mount of the machine's
// file system and put in turn where the browser's font table looks for
// DejaVu Sans. Prints the advance of every printable character at the
// game's size; exits 1 on the first difference, naming it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool Install(const std::string& from) {
    std::ifstream in("/host" + from, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(kFacePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

// Every byte but 0 in every request, drawn black on white at (8, 4) of a cell.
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
        for (int byte = 1; byte < 256; ++byte) {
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

// The bytes Windows-1252 gives a printable character: 0x20 to 0x7E and
// 0xA0 to 0xFF, and those of 0x80 to 0x9F it assigns.
bool Printable(int byte) {
    if (byte >= 0x20 && byte < 0x7F) return true;
    if (byte >= 0xA0) return true;
    return byte >= 0x80 && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlani_font_cut_test FULL CUT\n");
        return 2;
    }
    EM_ASM({
        FS.mkdir('/host');
        FS.mount(NODEFS, {root : '/'}, '/host');
    });
    for (const char* dir :
         {"/usr", "/usr/share", "/usr/share/fonts", "/usr/share/fonts/truetype", "/usr/share/fonts/truetype/dejavu"})
        mkdir(dir, 0755);
    std::vector<std::vector<Drawn>> drawn[2];
    for (int i = 0; i < 2; ++i) {
        if (!Install(argv[1 + i])) {
            std::fprintf(stderr, "cannot read %s\n", argv[1 + i]);
            return 1;
        }
        drawn[i] = DrawAll();
    }
    int printable = 0;
    std::printf("advances at the game's size (16 by 16, \"roman\"), full font = cut font:\n");
    std::string line;
    for (int byte = 1; byte < 256; ++byte) {
        if (!Printable(byte)) continue;
        ++printable;
        char cell[24];
        std::snprintf(cell, sizeof cell, " %02X:%d", byte, drawn[0][0][byte].advance);
        if (drawn[1][0][byte].advance != drawn[0][0][byte].advance)
            std::snprintf(cell, sizeof cell, " %02X:%d/%d", byte, drawn[0][0][byte].advance, drawn[1][0][byte].advance);
        line += cell;
        if (line.size() > 100) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
    }
    if (!line.empty()) std::printf("%s\n", line.c_str());
    int differing = 0;
    for (size_t r = 0; r < drawn[0].size(); ++r)
        for (int byte = 1; byte < 256; ++byte) {
            const Drawn &full = drawn[0][r][byte], &cut = drawn[1][r][byte];
            if (full == cut) continue;
            ++differing;
            int pixels = 0;
            for (size_t p = 0; p < full.pixels.size() && p < cut.pixels.size(); ++p)
                pixels += full.pixels[p] != cut.pixels[p];
            std::printf("byte 0x%02X at height %d width %d: advance %d, cut %d; height %d, cut %d; %d pixels differ\n",
                        byte, kRequests[r].height, kRequests[r].width, full.advance, cut.advance, full.height,
                        cut.height, pixels);
        }
    std::printf("%d printable characters; 255 bytes at %zu sizes: %d drawn differently by the cut font\n", printable,
                drawn[0].size(), differing);
    return differing == 0 ? 0 : 1;
}
