// The headless host: a machine in memory for tests. Its clock moves only when
// a test sets it, the program sleeps or a wait runs on to an input the test
// set a time for that gives it something, or to its limit (it starts where
// the real machine's stands); its input is what the test queues
// (hooks/hooks.cpp).
#include <algorithm>
#include <utility>

#include "host/headless/machine.h"
#include "host/host.h"
#include "platform.h"

namespace headless::machine {

Machine& Current() {
    static Machine machine;
    return machine;
}

HostWindow* Window(int id) {
    Machine& m = Current();
    if (id < 1 || static_cast<size_t>(id) > m.windows.size()) return nullptr;
    return &m.windows[static_cast<size_t>(id) - 1];
}

int Newest() { return static_cast<int>(Current().windows.size()); }

int Buttons() {
    Machine& m = Current();
    return (m.down[VK_LBUTTON] ? MK_LBUTTON : 0) | (m.down[VK_RBUTTON] ? MK_RBUTTON : 0) |
           (m.down[VK_MBUTTON] ? MK_MBUTTON : 0);
}

bool ValidKey(int key) { return key >= 0 && key < 256; }

void RunDue() {
    Machine& m = Current();
    while (!m.timeline.empty() && static_cast<int32_t>(m.timeline.begin()->first - m.clock) <= 0) {
        std::function<void()> input = std::move(m.timeline.begin()->second);
        m.timeline.erase(m.timeline.begin());
        input();
    }
}

}  // namespace headless::machine

using namespace headless::machine;

namespace host {

bool Open(std::string*, void (*meanwhile)()) {
    if (meanwhile) meanwhile();
    return true;
}

void ScreenSize(int* width, int* height) {
    *width = Current().screenW;
    *height = Current().screenH;
}

int CreateWindow(const char* caption, int clientX, int clientY, int clientW, int clientH) {
    Machine& m = Current();
    if (m.failWindows) return 0;
    HostWindow w;
    w.caption = caption ? caption : "";
    w.clientX = clientX;
    w.clientY = clientY;
    w.clientW = clientW;
    w.clientH = clientH;
    m.windows.push_back(std::move(w));
    return Newest();
}

void ShowWindow(int window, bool show) {
    if (HostWindow* w = Window(window)) w->shown = w->shown || show;
}

void DestroyWindow(int window) {
    if (HostWindow* w = Window(window)) {
        w->destroyed = true;
        if (w->live) w->screen = *w->live;
        w->live = nullptr;
    }
}

void Present(int window, const Pixels& client, int, int) {
    HostWindow* w = Window(window);
    if (!w || w->destroyed) return;
    w->live = &client;
    ++Current().presents;
    if (Current().onPresent) {
        std::function<void()> hook = Current().onPresent;  // the hook may replace itself
        hook();
    }
}

bool PollEvent(Event* event) {
    Machine& m = Current();
    RunDue();
    if (m.events.empty()) return false;
    *event = m.events.front();
    m.events.pop_front();
    return true;
}

// As a real host's: it ends for an event, a button changed anywhere, a Wake
// or the limit, and for nothing else. The clock runs on to each input the
// test set a time for, until one of those gives the wait something; with
// nothing set and no limit, no one will ever end the wait.
void WaitEvent(uint32_t timeoutMs) {
    Machine& m = Current();
    if (m.onWait) {
        std::function<void()> hook = m.onWait;
        hook();
    }
    const uint32_t start = m.clock;
    const auto due = [&](uint32_t at) {
        return timeoutMs != kForever && static_cast<int32_t>(at - start) >= static_cast<int32_t>(timeoutMs);
    };
    while (m.events.empty() && !m.woken && !m.buttonChanged) {
        if (m.timeline.empty() && timeoutMs == kForever) throw headless::WouldBlock();
        if (m.timeline.empty() || due(m.timeline.begin()->first)) {
            m.clock = start + timeoutMs;
            break;
        }
        if (static_cast<int32_t>(m.timeline.begin()->first - m.clock) > 0) m.clock = m.timeline.begin()->first;
        RunDue();
    }
    m.woken = false;
    m.buttonChanged = false;
}

void Wake() { Current().woken = true; }

void BeforeWindowProcedure() {}

bool KeyDown(int virtualKey) { return ValidKey(virtualKey) && Current().down[virtualKey]; }

uint32_t Milliseconds() { return Current().clock; }

void Sleep(uint32_t milliseconds) {
    Machine& m = Current();
    ++m.sleeps;
    m.slept += milliseconds;
    m.clock += milliseconds;
}

// No speaker: the sounds asked for are watched, and the last one kept.
void PlaySound(std::shared_ptr<const Sound> sound) { Current().playing = std::move(sound); }

bool WhenFileArrives(const char*, void (*)(const char*)) { return false; }  // the files are on the disk or not

void Exit(unsigned code) { throw headless::ProcessExit{code}; }

}  // namespace host
