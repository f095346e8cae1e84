// The game window and its window procedure.
#pragma once

#include <cstdint>

#include "platform.h"

HWND CreateGameWindow(const char* caption, int32_t width, int32_t height, uint32_t style);
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// No window and no window DC, as before CreateGameWindow.
void ResetWindow();
