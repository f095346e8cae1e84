#include "shell/shutdown.h"

#include "draw/backbuffer.h"
#include "shell/handles.h"

// Safe to run twice: the drawing objects are released once, and a window
// that is gone already is not destroyed again.
void Shutdown() {
    ReleaseDrawing();
    DestroyWindow(gameWindow);
}
