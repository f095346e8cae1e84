// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

namespace testing_support {

// A memory surface of the display's format, standing in for a window's DC.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    void Fill(COLORREF colour);
};

// A colour that differs in every pixel, and in all three channels from its
// neighbours: a background on which any pixel a drawing call touches shows.
inline COLORREF PatternAt(int x, int y) { return RGB(40 + x * 7 % 200, 30 + y * 11 % 200, 10 + (x + y) * 5 % 230); }

// The game's font as the drawing layer makes it (SetTextFont with 16 by 16,
// weight 0, "roman"), made here with CreateFontA alone.
HFONT CreateGameFont();

// A colour in a test's message as the source writes it, a COLORREF
// 0x00BBGGRR: "0xfeff74" for RGB(0x74, 0xff, 0xfe).
std::string ColourText(COLORREF c);
// The same for a pixel as the hosts hold it, 0x00RRGGBB.
std::string PixelColourText(uint32_t rgb);

// Whether each channel of `c` lies between those of `from` and `to`.
bool IsBlend(COLORREF c, COLORREF from, COLORREF to);

// A 24-bit, bottom-up, uncompressed BMP read by hand, rows top to bottom.
bool ReadBmp24(const char* path, int* width, int* height, std::vector<COLORREF>* pixels);

// Milliseconds since the machine started, read from the machine itself
// (/proc/uptime; under Wine through its Z: drive), or -1.
double MachineUptimeMs();

}  // namespace testing_support
