// The X errors the Linux program's host passes over, and those it leaves to
// Xlib, with the handlers it installs (host/sdl/x11.h) and no SDL: a window
// made and destroyed over one connection, then over a second one
//
//   x_errors_probe send   an event sent to it, as SDL's wake-up of its wait
//   x_errors_probe map    asked to be mapped
//
// and a round trip on the second, which is where the server's error comes
// back. Prints "went on" and exits 0 if the program was let go on.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "host/sdl/x11.h"

int main(int argc, char** argv) {
    const bool send = argc == 2 && std::strcmp(argv[1], "send") == 0;
    if (argc != 2 || (!send && std::strcmp(argv[1], "map") != 0)) {
        std::fprintf(stderr, "usage: x_errors_probe send|map\n");
        return 2;
    }
    host::x11::PassOverWakeUpsOfGoneWindows();
    Display* owner = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    if (!owner || !other) {
        std::fprintf(stderr, "x_errors_probe: cannot open the display\n");
        return 2;
    }
    Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 16, 16, 0, 0, 0);
    XSync(owner, False);
    XDestroyWindow(owner, window);
    XSync(owner, False);
    if (send) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.format = 32;
        XSendEvent(other, window, False, NoEventMask, &event);
    } else {
        XMapWindow(other, window);
    }
    XSync(other, False);
    std::printf("went on\n");
    std::fflush(stdout);
    return 0;
}
