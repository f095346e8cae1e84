// What the SDL host's files share: its windows, as SDL and the program each
// name them, and the scale they are shown at. Each concern keeps the rest of
// its state to itself: the windows and their frames (window.cpp), the events
// and the key state (events.cpp), the sound output (audio.cpp), the scale
// (scale.cpp), the display's life (display.cpp), and what it asks the X
// server itself (x11.cpp).
#pragma once

#include <SDL.h>

namespace host::sdl {

// The program's window that SDL's window `sdlId` shows, or 0.
int WindowOf(Uint32 sdlId);
// The window the program made last, or 0: the one a quit of the whole
// desktop closes.
int NewestWindow();

// From now on a mouse button going down or up anywhere on the screen ends
// a wait for events (events.cpp), as the program reads the buttons wherever
// the pointer is. On X11 only; elsewhere a wait ends for the program's own
// windows' buttons.
void WatchButtonsEverywhere();

// Screen pixels per program pixel, each way (scale.cpp): chosen when the
// display opens, fitted to the screen by the first window, then fixed.
int Scale();
// Chooses the scale from the player's and the desktop's settings.
void ChooseScale();
// Fits the scale to the screen for a first window whose client area is
// clientW x clientH at (clientX, clientY), program pixels, and says where it
// goes on the screen, screen pixels.
void FitScaleToScreen(int* x, int* y, int clientX, int clientY, int clientW, int clientH);

// Before SDL ends (audio.cpp): the sound output's thread makes its last SDL
// call, waiting at most a second for one under way (a sound server that
// doesn't answer); false if it is still in SDL then.
bool EndSound();

}  // namespace host::sdl
