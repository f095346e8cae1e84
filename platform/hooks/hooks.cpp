// The test hooks (headless.h), the platform's and not a host's: the test
// sets the headless machine's clock, screen and input and reads back its
// windows and frames (host/headless/machine.h). What the tests see of the
// platform beyond the machine (the record of calls, the sounds asked for,
// the messages taken) comes from watch.h and is kept here; the objects
// alive, the deferral's switch, window DCs on a test's pixels and the
// decoders' allocations from the modules' own headers for the rest of
// platform/. Reset tells the platform the machine is new.
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "common/rest.h"
#include "common/util.h"
#include "common/watch.h"
#include "decoders/decoders.h"
#include "gdi32/gdi32.h"
#include "hooks/headless.h"
#include "host/headless/machine.h"

using namespace headless::machine;

namespace {

// What the tests watch of the platform on the current machine; Reset
// starts it anew with the machine.
struct Watched {
    std::vector<headless::SoundCall> sounds;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
    bool recording = false;
    std::vector<headless::Call> calls;
};
Watched watched;

// What the platform reports goes into the current machine's record.
[[maybe_unused]] const bool watching = [] {
    platform::watch::WatchCalls([](const char* call, const void* handle, const char* text, int count) {
        if (!watched.recording) return;
        watched.calls.push_back(
            headless::Call{call, handle, text && count > 0 ? std::string(text, count) : std::string()});
    });
    platform::watch::WatchSounds([](const char* name, uint32_t flags, bool played) {
        watched.sounds.push_back(headless::SoundCall{name ? name : "", flags, played});
    });
    platform::watch::WatchMessages([](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        if (!watched.onMessage) return;
        std::function<void(UINT, WPARAM, LPARAM)> hook = watched.onMessage;
        hook(message, wParam, lParam);
    });
    platform::rest::Allow(false);
    return true;
}();

// What a window DC made by a test tells, passed to the test's function.
struct TestObserver final : platform::ClientObserver {
    std::function<void(int, int)> changed;
    void RowsChanged(int firstRow, int endRow) override {
        if (changed) changed(firstRow, endRow);
    }
};
std::map<HDC, std::unique_ptr<TestObserver>> testObservers;  // until DestroyWindowDC

void Queue(host::EventKind kind, int key) {
    Machine& m = Current();
    host::Event e{kind, Newest(), m.pointerX, m.pointerY, key, Buttons()};
    m.events.push_back(e);
}

// A button or key goes down or up, and the host delivers it as `kind`.
void SetKey(int virtualKey, bool down, host::EventKind kind) {
    if (!ValidKey(virtualKey)) return;
    Current().down[virtualKey] = down;
    Queue(kind, virtualKey);
}

int FlagOfButton(int virtualKey) {
    switch (virtualKey) {
        case VK_LBUTTON: return MK_LBUTTON;
        case VK_RBUTTON: return MK_RBUTTON;
        case VK_MBUTTON: return MK_MBUTTON;
        default: return 0;
    }
}

// A mouse button goes down or up with no event: a real host still wakes
// for it. Down, the window under the pointer holds the capture until it
// goes up.
void SetButtonOutside(int virtualKey, bool down) {
    if (!ValidKey(virtualKey)) return;
    Machine& m = Current();
    if (m.down[virtualKey] != down) m.buttonChanged = true;
    m.down[virtualKey] = down;
    if (down)
        m.heldFromOutside |= FlagOfButton(virtualKey);
    else
        m.heldFromOutside &= ~FlagOfButton(virtualKey);
}

// A bitmap file of the pixels: 24 bits, bottom-up rows padded to four bytes.
std::vector<unsigned char> BitmapFile(const host::Pixels& pixels) {
    const size_t row = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
    const size_t image = row * static_cast<size_t>(pixels.height);
    std::vector<unsigned char> file(54 + image, 0);
    unsigned char* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    platform::Write32(h + 2, static_cast<uint32_t>(file.size()));
    platform::Write32(h + 10, 54);  // where the rows start
    platform::Write32(h + 14, 40);  // BITMAPINFOHEADER
    platform::Write32(h + 18, static_cast<uint32_t>(pixels.width));
    platform::Write32(h + 22, static_cast<uint32_t>(pixels.height));
    h[26] = 1;   // planes
    h[28] = 24;  // bits per pixel
    platform::Write32(h + 34, static_cast<uint32_t>(image));
    for (int y = 0; y < pixels.height; ++y) {
        unsigned char* to = file.data() + 54 + static_cast<size_t>(pixels.height - 1 - y) * row;
        const uint32_t* from = pixels.data.data() + static_cast<size_t>(y) * pixels.width;
        for (int x = 0; x < pixels.width; ++x, to += 3) {
            to[0] = static_cast<unsigned char>(from[x]);
            to[1] = static_cast<unsigned char>(from[x] >> 8);
            to[2] = static_cast<unsigned char>(from[x] >> 16);
        }
    }
    return file;
}

}  // namespace

namespace headless {

void Reset() {
    platform::watch::MachineReplaced();
    Current() = Machine();
    watched = Watched();
    platform::DeferDrawing(true);
    platform::rest::Allow(false);
}

void SetScreenSize(int width, int height) {
    Current().screenW = width;
    Current().screenH = height;
}

void SetClock(uint32_t milliseconds) { Current().clock = milliseconds; }
uint32_t Clock() { return Current().clock; }

// While a button pressed outside is down, the window it went down on has
// the moves: the program's windows get none.
void MoveMouse(int x, int y) {
    Current().pointerX = x;
    Current().pointerY = y;
    if (!Current().heldFromOutside) Queue(host::EventKind::MouseMove, 0);
}

void PressButton(int virtualKey) { SetKey(virtualKey, true, host::EventKind::ButtonDown); }
void ReleaseButton(int virtualKey) {
    Current().heldFromOutside &= ~FlagOfButton(virtualKey);
    SetKey(virtualKey, false, host::EventKind::ButtonUp);
}

void PressButtonOutside(int virtualKey) { SetButtonOutside(virtualKey, true); }
void ReleaseButtonOutside(int virtualKey) { SetButtonOutside(virtualKey, false); }

void PressKey(int virtualKey) { SetKey(virtualKey, true, host::EventKind::KeyDown); }
void ReleaseKey(int virtualKey) { SetKey(virtualKey, false, host::EventKind::KeyUp); }

void RequestClose() { Queue(host::EventKind::Close, 0); }

int SleepCalls() { return Current().sleeps; }
uint64_t SleptMilliseconds() { return Current().slept; }

const std::vector<SoundCall>& Sounds() { return watched.sounds; }
void ClearSounds() { watched.sounds.clear(); }
std::vector<int16_t> LastSoundPlayed() {
    const std::shared_ptr<const host::Sound>& sound = Current().playing;
    return sound ? sound->samples : std::vector<int16_t>{};
}

std::vector<WindowInfo> Windows() {
    std::vector<WindowInfo> list;
    for (const HostWindow& w : Current().windows)
        list.push_back(WindowInfo{w.caption, w.clientX, w.clientY, w.clientW, w.clientH, w.shown, w.destroyed});
    return list;
}

host::Pixels Screen() {
    HostWindow* w = Window(Newest());
    if (!w) return host::Pixels{};
    return w->live ? *w->live : w->screen;
}

int PresentCount() { return Current().presents; }

bool SaveScreen(const std::string& path) {
    host::Pixels pixels = Screen();
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.data.size() < static_cast<size_t>(pixels.width) * pixels.height)
        return false;
    const std::vector<unsigned char> file = BitmapFile(pixels);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}

void At(uint32_t when, std::function<void()> input) { Current().timeline.emplace(when, std::move(input)); }

void OnMessage(std::function<void(UINT, WPARAM, LPARAM)> hook) { watched.onMessage = std::move(hook); }

void RestWhenIdle(bool on) { platform::rest::Allow(on); }

void OnPresent(std::function<void()> hook) { Current().onPresent = std::move(hook); }
void OnWait(std::function<void()> hook) { Current().onWait = std::move(hook); }

size_t LiveGdiObjects() { return platform::LiveGdiObjects(); }

void DeferDrawing(bool on) { platform::DeferDrawing(on); }

HDC CreateWindowDC(host::Pixels* client, std::function<void(int firstRow, int endRow)> changed) {
    auto observer = std::make_unique<TestObserver>();
    observer->changed = std::move(changed);
    HDC dc = platform::CreateWindowDC(client, observer.get());
    if (dc) testObservers[dc] = std::move(observer);
    return dc;
}
void DestroyWindowDC(HDC dc) {
    platform::DestroyWindowDC(dc);
    testObservers.erase(dc);
}

void WatchDecoderAllocations(size_t* largest) { platform::WatchDecoderAllocations(largest); }

void FailWindowCreation(bool on) { Current().failWindows = on; }

void RecordCalls(bool on) { watched.recording = on; }

const std::vector<Call>& Calls() { return watched.calls; }

}  // namespace headless
