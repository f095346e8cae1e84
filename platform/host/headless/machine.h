// The headless host's one machine: what the program sees of it (host.cpp,
// through host.h) and what the tests set and read (the test hooks,
// hooks/hooks.cpp, through headless.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/headless/throws.h"
#include "host/host.h"

namespace headless::machine {

struct HostWindow {
    std::string caption;
    int clientX = 0, clientY = 0, clientW = 0, clientH = 0;
    bool shown = false;
    bool destroyed = false;
    // The client pixels as last presented. Every drawing on the window is
    // presented at once, so while the window lives they are its own pixels;
    // a copy is kept only when it goes.
    const host::Pixels* live = nullptr;
    host::Pixels screen;
};

struct Machine {
    int screenW = 1024, screenH = 768;
    uint32_t clock = host::MachineMilliseconds();  // a machine started when the real one did
    std::deque<host::Event> events;
    bool down[256] = {};
    int pointerX = 0, pointerY = 0;
    std::vector<HostWindow> windows;  // id = index + 1
    int presents = 0;
    int sleeps = 0;
    uint64_t slept = 0;
    std::shared_ptr<const host::Sound> playing;  // what the host was last asked to play
    std::function<void()> onPresent, onWait;
    std::multimap<uint32_t, std::function<void()>> timeline;  // input by the clock time it comes at, in order
    bool woken = false;                                       // Wake called since the last wait
    bool buttonChanged = false;                               // a mouse button went down or up since the last wait
    int heldFromOutside = 0;  // the buttons down that went down outside every window, as MK_ flags
    bool failWindows = false;
};

// The machine the tests drive; Reset replaces it.
Machine& Current();

HostWindow* Window(int id);
int Newest();
int Buttons();
bool ValidKey(int key);
// Runs the timeline's input whose time has come, in order.
void RunDue();

}  // namespace headless::machine
