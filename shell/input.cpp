#include "shell/input.h"

InputState inputState;

void ResetInput() { inputState = InputState{}; }

// The whole 16-bit answer counts: down now, or pressed since the last query.
int32_t PollMouseButtons() {
    if (static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)) != 0) return 1;
    if (static_cast<uint16_t>(GetAsyncKeyState(VK_RBUTTON)) != 0) return 2;
    if (static_cast<uint16_t>(GetAsyncKeyState(VK_MBUTTON)) != 0) return 4;
    return 0;
}
