// What the SDL host tells or asks the X server itself, past SDL: the
// desktop's text resolution, the hints that give the window manager a
// fixed-size window with a caption and a close box, and what the program
// says when the display goes away.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace host::x11 {

// The desktop's text resolution (Xft.dpi in the X resources) as a whole
// scale from 2 to 8, or 0 when it asks for none.
int ScaleFromXResources();

// Tells the window manager what kind of window `window` is and where its
// client area goes (screen pixels). Does nothing off X11.
void DescribeToWindowManager(SDL_Window* window, int clientX, int clientY, int clientW, int clientH);

// Whether a window-system event is a mouse button (left, right or middle)
// going down or up anywhere on the screen, in any client's window or none:
// XInput 2's raw button events, which SDL selects on the root window for its
// own use and turns into no event of its own. Only while SDL hands the event
// to an event filter (its data lives no longer).
bool IsButtonAnywhere(const SDL_SysWMmsg& message);

// From now on a lost connection to the X server ends the program with one
// line of ours on standard error and exit code 1, in place of Xlib's lines.
void EndOnLostDisplay();

// From now on an event sent to a window that has just gone (SDL's wake-up of
// its wait, as the window closes) is no error; any other X error still is.
// Called before SDL opens the display, whose handler then passes such errors
// on to this one.
void PassOverWakeUpsOfGoneWindows();

}  // namespace host::x11
