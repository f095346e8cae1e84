// The headless host's one machine, shared by its two halves: what the
// program sees of it (host.cpp, through host.h) and what the tests set and
// read (hooks.cpp, through headless.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/headless/headless.h"
#include "host/host.h"

namespace headless::machine {

struct HostWindow {
    headless::WindowInfo info;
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
    std::vector<headless::SoundCall> sounds;
    std::shared_ptr<const host::Sound> playing;  // what the host was last asked to play
    std::function<void()> onPresent, onWait;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
    std::multimap<uint32_t, std::function<void()>> timeline;  // input by the clock time it comes at, in order
    bool woken = false;
    bool failWindows = false;
    bool recording = false;
    std::vector<headless::Call> calls;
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
