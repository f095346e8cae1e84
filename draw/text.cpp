#include "draw/text.h"

#include <string>

HFONT textFont;

void ResetText() { textFont = nullptr; }

// Width comes before height here; CreateFontA takes height first.
void SetTextFont(HDC dc, int32_t width, int32_t height, int32_t weight, std::string_view faceName) {
    std::string face(faceName);
    textFont = CreateFontA(height, width, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    SelectObject(dc, textFont);
    SetBkMode(dc, TRANSPARENT);
}

// The text's own length is passed: a zero byte inside it is written too.
void PrintText(HDC dc, std::string_view text, int32_t x, int32_t y, COLORREF colour) {
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
}
