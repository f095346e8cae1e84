// The handles the game's modules share. Each is set once at start-up and
// used until the end; the modules that make them are named beside them.
#pragma once

#include "platform.h"

// The game window: CreateGameWindow makes it, Shutdown destroys it.
extern HWND gameWindow;
// The window's device context, taken once by CreateGameWindow: the target of
// Present, and what the back buffer and the tile sheet are made compatible with.
extern HDC windowDC;
// The back buffer's device context, set by start-up: the target of every
// drawing call of the game.
extern HDC drawDC;
