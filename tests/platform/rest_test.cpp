// The platform's rest on the headless host: after a pass of a game-like loop
// (one message, a paint that shows the same frame, a Sleep of 10 ms) that
// could not have changed anything, the Sleep runs on until the host has
// something; anything the pass did that could change the next one keeps it
// to what it asked. While a button is held the loop doesn't sleep, and a
// pass that changed nothing waits at its next paint for the host or the
// screen's next refresh.
#include <gtest/gtest.h>

#include <functional>

#include "headless.h"
#include "platform.h"

namespace {

HDC frameDC = nullptr;  // the frame the window procedure copies onto the window

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {  // never validated, as the game's
            HDC dc = GetDC(window);
            BitBlt(dc, 0, 0, 32, 32, frameDC, 0, 0, SRCCOPY);
            ReleaseDC(window, dc);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

constexpr uint32_t kStart = 100000;
constexpr uint32_t kAway = 60000;  // how long a rest lasts here when nothing else comes: a minute

class Rest : public ::testing::Test {
  protected:
    HWND window = nullptr;
    HBITMAP frame = nullptr;

    void SetUp() override {
        headless::Reset();
        headless::SetClock(kStart);
        headless::RestWhenIdle(true);
        static WORD atom = [] {
            WNDCLASSA c = {};
            c.lpfnWndProc = Proc;
            c.lpszClassName = "RestTest";
            return RegisterClassA(&c);
        }();
        ASSERT_NE(atom, 0);
        window = CreateWindowExA(0, "RestTest", "Rest", WS_SYSMENU, 0, 0, 198, 268, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(window, SW_SHOW);
        HDC screen = GetDC(nullptr);
        frameDC = CreateCompatibleDC(screen);
        frame = CreateCompatibleBitmap(screen, 32, 32);
        ReleaseDC(nullptr, screen);
        SelectObject(frameDC, frame);
        // The window shows its first frame, and the loop settles.
        Pass();
        Pass();
    }
    void TearDown() override {
        DeleteDC(frameDC);
        DeleteObject(frame);
        frameDC = nullptr;
        headless::Reset();
    }

    // One pass of the loop, with `during` after the message's dispatch: how
    // long its Sleep of `asked` ms lasted. A minute after the Sleep begins
    // the host gets something the program never asks about (a click of the
    // middle button outside the window), so that a rest ends there if
    // nothing comes sooner; one set for an earlier pass gives the host
    // nothing.
    uint32_t Pass(const std::function<void()>& during = nullptr, DWORD asked = 10) {
        MSG msg = {};
        EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        DispatchMessageA(&msg);
        if (during) during();
        GetAsyncKeyState(VK_LBUTTON);  // the loop's poll of the buttons
        uint32_t before = headless::Clock();
        const int pass = ++passes;
        headless::At(before + kAway, [this, pass] {
            if (pass != passes) return;
            headless::PressButtonOutside(VK_MBUTTON);
            headless::ReleaseButtonOutside(VK_MBUTTON);
        });
        Sleep(asked);
        return headless::Clock() - before;
    }
    int passes = 0;
};

// Each thing a pass may do that could change the next pass, done once (after
// `before`, done in the pass before it): that pass sleeps what it asked.
TEST_F(Rest, APassThatDidSomethingSleepsWhatItAsked) {
    struct Case {
        const char* name;
        std::function<void()> before, action;
    } cases[] = {
        {"an input message taken, queued a pass before",
         [] {
             headless::PressKey('B');
             headless::PressKey('C');
         },
         nullptr},
        {"a message posted", nullptr, [&] { PostMessageA(window, WM_USER, 0, 0); }},
        {"a mouse move taken in by the button poll", nullptr, [] { headless::MoveMouse(5, 5); }},
        {"a new frame shown", nullptr,
         [&] {
             SetPixel(frameDC, 3, 3, GetPixel(frameDC, 3, 3) ^ 0xFFFFFF);
             Proc(window, WM_PAINT, 0, 0);
         }},
        {"the clock read", nullptr, [] { timeGetTime(); }},
        {"a sound started", nullptr, [] { PlaySoundA("media/clic.wav", nullptr, SND_ASYNC); }},
        {"a sound stopped", nullptr, [] { PlaySoundA(nullptr, nullptr, 0); }},
        {"a picture read", nullptr,
         [] { DeleteObject(LoadImageA(nullptr, "media/number.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)); }},
        {"a button went down outside the window", nullptr, [] { headless::PressButtonOutside(VK_LBUTTON); }},
        {"a button came up outside the window", nullptr, [] { headless::ReleaseButtonOutside(VK_LBUTTON); }},
        {"a quit posted", nullptr, [] { PostQuitMessage(0); }},  // last: the loop ends
    };
    PlaySoundA("media/clic.wav", nullptr, SND_ASYNC);  // read once: after this only the sound itself counts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever a case leaves queued is taken by the passes after it.
        for (int i = 0; i < 3 && Pass() != kAway; ++i) {}
        ASSERT_EQ(Pass(), kAway) << "quiet, the loop rests";
        if (c.before) Pass(c.before);
        EXPECT_EQ(Pass(c.action), 10u);
    }
}

TEST_F(Rest, QuietPassesRestUntilTheHostHasSomethingAndAtLeastWhatTheyAsk) {
    EXPECT_EQ(Pass(), kAway);
    EXPECT_EQ(Pass(nullptr, 0), kAway);
    headless::At(headless::Clock() + 700, [] {});
    EXPECT_EQ(Pass(), kAway) << "an input set for a time that gives the host nothing doesn't end it";
    headless::At(headless::Clock() + 700, [] { headless::MoveMouse(-5, -5); });
    EXPECT_EQ(Pass(nullptr, 1500), 1500u) << "at least what was asked, though the host has something sooner";
    headless::At(headless::Clock() + 700, [] { headless::MoveMouse(-5, -5); });
    EXPECT_EQ(Pass(), 700u) << "a move off the window ends it, and gives the next pass nothing to do";
    headless::RestWhenIdle(false);
    EXPECT_EQ(Pass(), 10u) << "without the rest";
}

// The rest ends when input comes, not before what was asked; and at once when
// the program's own queue gets something while it waits.
TEST_F(Rest, ARestEndsWhenInputComes) {
    Pass();
    headless::OnWait([&] { PostMessageA(window, WM_USER, 0, 0); });
    EXPECT_EQ(Pass(), 10u) << "a message posted while it rests ends the rest";
    headless::OnWait(nullptr);

    struct Case {
        const char* name;
        uint32_t after;  // ms after the Sleep began
        std::function<void()> input;
        uint32_t slept;
    } cases[] = {
        {"a press", 250, [] { headless::PressButton(VK_LBUTTON); }, 250},
        {"a release", 40, [] { headless::ReleaseButton(VK_LBUTTON); }, 40},
        {"a press outside the window", 3000, [] { headless::PressButtonOutside(VK_LBUTTON); }, 3000},
        {"its release", 20, [] { headless::ReleaseButtonOutside(VK_LBUTTON); }, 20},
        {"a move", 999, [] { headless::MoveMouse(7, 7); }, 999},
        {"a key", 11, [] { headless::PressKey('A'); }, 11},
        {"input within what was asked", 4, [] { headless::MoveMouse(9, 9); }, 10},
        {"the close box", 300, [] { headless::RequestClose(); }, 300},  // last: the window goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Pass() != kAway) {}
        // The pass whose Sleep is cut short by the input.
        MSG msg = {};
        ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        DispatchMessageA(&msg);
        GetAsyncKeyState(VK_LBUTTON);
        uint32_t before = headless::Clock();
        headless::At(before + c.after, c.input);
        Sleep(10);
        EXPECT_EQ(headless::Clock() - before, c.slept);
    }
}

// While a button is held the loop takes no Sleep: a pass that changed
// nothing waits at its next paint until the host has something, or the
// screen's next refresh is due.
TEST_F(Rest, AHeldButtonsPassesThatChangeNothingWaitForTheScreensRefresh) {
    // One pass of the loop with the button down: how long from its start
    // until the message it took was handed out.
    const auto held = [](const std::function<void()>& during = nullptr) {
        const uint32_t before = headless::Clock();
        MSG msg = {};
        EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        const uint32_t took = headless::Clock() - before;
        DispatchMessageA(&msg);
        if (during) during();
        EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);
        return took;
    };
    headless::MoveMouse(5, 5);
    headless::PressButton(VK_LBUTTON);
    for (int i = 0; i < 4 && held() != 16u; ++i) {}
    ASSERT_EQ(held(), 16u) << "a pass like the last, at the screen's refresh";

    struct Case {
        const char* name;
        uint32_t after;  // ms after the pass began
        std::function<void()> input;
        uint32_t took;
    } cases[] = {
        {"a move", 5, [] { headless::MoveMouse(6, 6); }, 5},
        {"a press of another button outside the window", 9, [] { headless::PressButtonOutside(VK_RBUTTON); }, 9},
        {"its release", 3, [] { headless::ReleaseButtonOutside(VK_RBUTTON); }, 3},
        {"an input set for a time that gives the host nothing", 4, [] {}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (held() != 16u) {}
        headless::At(headless::Clock() + c.after, c.input);
        EXPECT_EQ(held(), c.took);
    }
    while (held() != 16u) {}
    held([&] {
        SetPixel(frameDC, 3, 3, GetPixel(frameDC, 3, 3) ^ 0xFFFFFF);
        Proc(window, WM_PAINT, 0, 0);
    });
    EXPECT_EQ(held(), 0u) << "after a new frame, the next pass at once";
    headless::RestWhenIdle(false);
    EXPECT_EQ(held(), 0u) << "without the rest";
    EXPECT_EQ(held(), 0u);
}

}  // namespace
