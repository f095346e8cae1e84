// The SDL host's X11 specifics (x11.h), apart from the rest of the
// host so that Xlib's names stay in this file.
#include "host/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::x11 {

// The desktop's text resolution (Xft.dpi in the X resources, the first
// screen's RESOURCE_MANAGER) as a whole scale: 144 dpi and above enlarge,
// rounded to the nearest step of 96. Read over a bare connection of its own,
// which opens in a fraction of the time Xlib's takes.
int ScaleFromXResources() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    int scale = 0;
    const xcb_screen_t* screen =
        xcb_connection_has_error(connection) ? nullptr : xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen) {
        xcb_get_property_cookie_t asked = xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                                           XCB_ATOM_STRING, 0, 1 << 20);  // in 4-byte units
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr)) {
            const std::string resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                        static_cast<size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
            const size_t at = resources.find("Xft.dpi:");
            if (at != std::string::npos) {
                double dpi = std::strtod(resources.c_str() + at + std::strlen("Xft.dpi:"), nullptr);
                if (dpi >= 144) scale = std::min(8, static_cast<int>((dpi + 48) / 96));
            }
        }
    }
    xcb_disconnect(connection);
    return scale;
}

// What a window manager is told of a window with a caption, a system menu and
// a close box and nothing else: it can be moved and closed but not sized,
// minimized or maximized; it has a border, a title and a menu; its client
// area stays where the program put it and at its size.
void DescribeToWindowManager(SDL_Window* window, int clientX, int clientY, int clientW, int clientH) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window xwindow = info.info.x11.window;

    constexpr unsigned long kFunctions = 1ul << 0, kDecorations = 1ul << 1;
    constexpr unsigned long kFuncMove = 1ul << 2, kFuncClose = 1ul << 5;
    constexpr unsigned long kDecorBorder = 1ul << 1, kDecorTitle = 1ul << 3, kDecorMenu = 1ul << 4;
    unsigned long motif[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                              kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, xwindow, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);

    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PPosition | PMinSize | PMaxSize | PWinGravity;
        hints->x = clientX;
        hints->y = clientY;
        hints->min_width = hints->max_width = clientW;
        hints->min_height = hints->max_height = clientH;
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(display, xwindow, hints);
        XFree(hints);
    }
    XFlush(display);
}

bool IsButtonAnywhere(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) return false;
    const XGenericEventCookie& cookie = message.msg.x11.event.xcookie;
    if (cookie.type != GenericEvent) return false;
    static int extension = -1;  // XInput's major opcode on this display: asked once
    if (extension < 0) {
        int event = 0, error = 0;
        if (!XQueryExtension(cookie.display, "XInputExtension", &extension, &event, &error)) extension = 0;
    }
    if (cookie.extension != extension || !cookie.data) return false;
    if (cookie.evtype != XI_RawButtonPress && cookie.evtype != XI_RawButtonRelease) return false;
    const int button = static_cast<const XIRawEvent*>(cookie.data)->detail;
    return button >= 1 && button <= 3;  // not the wheel's steps
}

namespace {

// Xlib calls this when its connection breaks, whatever call was under way,
// and the program must not return to it. Nothing more can be drawn or read:
// the end is at once, without the end sequence, as Xlib's own handler would.
int LostDisplay(Display* display) {
    std::fprintf(stderr, "vorlani: lost the display (the connection to the X server %s was broken); the game ends\n",
                 display ? XDisplayString(display) : "");
    std::fflush(stderr);
    std::_Exit(1);
}

// SDL ends its wait for events by sending an event to a window over a
// connection of its own, and may do so as the game destroys that window over
// the other one. The server can take the two in either order, and then
// answers that the window is gone; Xlib's handler would end the program for
// it, on the way out, with exit code 1. Nothing was lost, so that answer is
// passed over; any other error goes to the handler there was before.
XErrorHandler earlierHandler = nullptr;
int PassOverWakeUpOfGoneWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return earlierHandler ? earlierHandler(display, error) : 0;
}

}  // namespace

void EndOnLostDisplay() { XSetIOErrorHandler(LostDisplay); }

void PassOverWakeUpsOfGoneWindows() {
    XErrorHandler earlier = XSetErrorHandler(PassOverWakeUpOfGoneWindow);
    if (earlier != PassOverWakeUpOfGoneWindow) earlierHandler = earlier;
}

}  // namespace host::x11
