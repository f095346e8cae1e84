// Start-up, the main loop and the end sequence.
#pragma once

#include <cstdint>

#include "platform.h"

extern int32_t quitFlag;
// The back buffer's DC, which every drawing call of the game targets.
extern HDC drawDC;

void PumpMessage();
