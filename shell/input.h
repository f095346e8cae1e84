// Mouse input: the pointer position from mouse-move messages, the button
// state asked of the platform directly.
#pragma once

#include <cstdint>

#include "platform.h"

struct InputState {
    int32_t mouseX;
    int32_t mouseY;
};

extern InputState inputState;

// 1, 2 or 4 for the left, right or middle button (asked in that order), 0 for none.
int32_t PollMouseButtons();

// The pointer at (0, 0), as before the first mouse movement.
void ResetInput();

// The low and high 16 bits of a 32-bit value, 0 to 65535. These replace the
// system's macros of the same names so that both builds split words alike.
#undef LOWORD
#undef HIWORD
inline int32_t LOWORD(uint32_t value) { return static_cast<int32_t>(value & 0xFFFFu); }
inline int32_t HIWORD(uint32_t value) { return static_cast<int32_t>(value >> 16); }
