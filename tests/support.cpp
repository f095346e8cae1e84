#include "support.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

Canvas::Canvas(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    dc = CreateCompatibleDC(screen);
    previous = SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
}

Canvas::~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void Canvas::Fill(COLORREF colour) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour);
}

HFONT CreateGameFont() {
    return CreateFontA(16, 16, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH, "roman");
}

std::string ColourText(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(c));  // CLR_INVALID as 0xffffffff
    return text;
}

std::string PixelColourText(uint32_t rgb) { return ColourText(RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF)); }

static bool Between(int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); }

bool IsBlend(COLORREF c, COLORREF from, COLORREF to) {
    return Between(GetRValue(c), GetRValue(from), GetRValue(to)) &&
           Between(GetGValue(c), GetGValue(from), GetGValue(to)) &&
           Between(GetBValue(c), GetBValue(from), GetBValue(to));
}

// The tile picture read by hand: a 24-bit, bottom-up, uncompressed BMP.
bool ReadBmp24(const char* path, int* width, int* height, std::vector<COLORREF>* pixels) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (bytes[28] | bytes[29] << 8) != 24) return false;
    const size_t offset = u32(10);
    *width = u32(18);
    *height = u32(22);
    const size_t stride = (static_cast<size_t>(*width) * 3 + 3) / 4 * 4;
    if (*width <= 0 || *height <= 0 || offset + stride * *height > bytes.size()) return false;
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    for (int y = 0; y < *height; ++y) {
        const unsigned char* row = bytes.data() + offset + stride * (*height - 1 - y);
        for (int x = 0; x < *width; ++x)
            (*pixels)[static_cast<size_t>(y) * *width + x] = RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return true;
}

double MachineUptimeMs() {
#ifdef _WIN32
    const char* path = "Z:\\proc\\uptime";
#else
    const char* path = "/proc/uptime";
#endif
    std::FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    double seconds = -1;
    if (std::fscanf(file, "%lf", &seconds) != 1) seconds = -1;
    std::fclose(file);
    return seconds < 0 ? -1 : seconds * 1000.0;
}

}  // namespace testing_support
