// The game's font and its coloured text.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"

extern HFONT textFont;

void SetTextFont(HDC dc, int32_t width, int32_t height, int32_t weight, std::string_view faceName);
void PrintText(HDC dc, std::string_view text, int32_t x, int32_t y, COLORREF colour);

// No font, as before SetTextFont.
void ResetText();
