// user32's one state (state.h). A new machine (the headless host's Reset)
// drops its windows (window.cpp).
#include "user32/state.h"

// Made on first use, and never taken down: every module may ask for it to the end.
platform::user32::User32& platform::user32::State() {
    static User32* state = new User32();
    return *state;
}
