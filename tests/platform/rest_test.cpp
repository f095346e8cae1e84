// The platform's rest on the headless host: after a pass of a game-like loop
// (one message, a paint that shows the same frame, a Sleep of 10 ms) that
// could not have changed anything, the Sleep runs on, up to a second, until
// input comes; anything the pass did that could change the next one keeps
// it to what it asked.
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
constexpr uint32_t kFar = 50000000;  // an input set so far ahead that only the rest's limit ends a wait

class Rest : public ::testing::Test {
  protected:
    HWND window = nullptr;
    HBITMAP frame = nullptr;

    void SetUp() override {
        headless::Reset();
        headless::SetClock(kStart);
        headless::RestWhenIdle(true);
        headless::At(kFar, [] {});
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
    // long its Sleep of `asked` ms lasted.
    uint32_t Pass(const std::function<void()>& during = nullptr, DWORD asked = 10) {
        MSG msg = {};
        EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        DispatchMessageA(&msg);
        if (during) during();
        GetAsyncKeyState(VK_LBUTTON);  // the loop's poll of the buttons
        uint32_t before = headless::Clock();
        Sleep(asked);
        return headless::Clock() - before;
    }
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
        for (int i = 0; i < 3 && Pass() != 1000u; ++i) {}
        ASSERT_EQ(Pass(), 1000u) << "quiet, the loop rests";
        if (c.before) Pass(c.before);
        EXPECT_EQ(Pass(c.action), 10u);
    }
}

TEST_F(Rest, QuietPassesRestUpToASecondAndAtLeastWhatTheyAsk) {
    EXPECT_EQ(Pass(), 1000u);
    EXPECT_EQ(Pass(nullptr, 0), 1000u);
    EXPECT_EQ(Pass(nullptr, 1500), 1500u) << "what was asked, and no more";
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
        {"a move", 999, [] { headless::MoveMouse(7, 7); }, 999},
        {"a key", 11, [] { headless::PressKey('A'); }, 11},
        {"input within what was asked", 4, [] { headless::MoveMouse(9, 9); }, 10},
        {"the close box", 300, [] { headless::RequestClose(); }, 300},  // last: the window goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Pass() != 1000u) {}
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

}  // namespace
