// platform/ on the headless host: what can only be driven from the host's
// side (buttons, pointer, close box, clock, sounds), and the host itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"

namespace {

// One message as Proc received it. What GetMessageA merely hands out is not recorded until it is
// dispatched, so the log shows what was sent straight to the window.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Proc is a plain callback with no room for a test object, so it finds the running test's log
// through this pointer. Null means messages are still handled but not recorded.
std::vector<Seen>* seen = nullptr;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (seen) seen->push_back(Seen{message, wParam, lParam});
    switch (message) {
        // DefWindowProcA would validate the window here. Left unvalidated, the paint stays
        // pending, and the tests below read a WM_PAINT from Get as the sign that nothing else is
        // waiting.
        case WM_PAINT: return 0;  // never validated
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The casts to short keep the sign of a coordinate packed into 16 bits: a low word of 0xFFFF comes
// back as -1, not 65535. High does the same for the upper word.
int Low(LPARAM value) { return static_cast<short>(static_cast<DWORD>(value) & 0xFFFF); }
int High(LPARAM value) { return static_cast<short>((static_cast<DWORD>(value) >> 16) & 0xFFFF); }

class Headless : public ::testing::Test {
  protected:
    std::vector<Seen> log;
    HWND window = nullptr;

    void SetUp() override {
        headless::Reset();
        seen = &log;
    }
    // The log dies with the fixture, so the pointer to it is dropped first. Proc then records
    // nothing from the reset or from whatever runs before the next SetUp.
    void TearDown() override {
        seen = nullptr;
        headless::Reset();
    }

    // The window class of these tests, registered once.
    static const char* Class() {
        // A static local, so the lambda runs at the first call only and later tests reuse the
        // class. The registration has to outlive headless::Reset, since windows are opened again
        // after it.
        static WORD atom = [] {
            WNDCLASSA c = {};
            c.lpfnWndProc = Proc;
            c.lpszClassName = "HeadlessTest";
            return RegisterClassA(&c);
        }();
        EXPECT_NE(atom, 0);
        return "HeadlessTest";
    }

    // The game's window, shown; the log starts empty after it.
    HWND Open() {
        // The frame takes 3 pixels left, right and below and 22 above. The client area therefore
        // starts at 413 + 3 = 416, 250 + 22 = 272 and measures 198 - 6 = 192 by 268 - 25 = 243,
        // the numbers the tests below rely on.
        window = CreateWindowExA(0, Class(), "Vorlani", WS_SYSMENU, 413, 250, 198, 268, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(window, SW_SHOW);
        // Creating and showing the window send it messages of their own. Without this, tests that
        // check the log's size or its first entries would count those too.
        log.clear();
        return window;
    }

    // Takes the next message without dispatching it. A return of 0, the quit, passes as well; only
    // -1 fails. With nothing to come the call throws headless::WouldBlock, which ends the test
    // instead of hanging it.
    MSG Get() {
        MSG msg = {};
        EXPECT_GE(GetMessageA(&msg, nullptr, 0, 0), 0);
        return msg;
    }

    int Sent(UINT message) const {
        int n = 0;
        for (const Seen& s : log) n += s.message == message;
        return n;
    }
};

// ---------------------------------------------------------------- GetAsyncKeyState

enum Op { Press, Release, PressOutside, ReleaseOutside, PressKey, ReleaseKey, Query };
struct Step {
    Op op;
    int key;
    int expected;  // for Query: the 16-bit answer
};

// Bit 0x8000 says the key is down now, bit 0x0001 that it was pressed since the last query, and
// asking clears the second. A held button thus answers 0x8001 and then 0x8000; one pressed and
// released between queries answers 0x0001 and then 0.
TEST_F(Headless, AsyncKeyStateHasTheDownBitAndThePressedSinceBit) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"press, hold, release",
         {{Press, VK_LBUTTON, 0},
          {Query, VK_LBUTTON, 0x8001},
          {Query, VK_LBUTTON, 0x8000},
          {Release, VK_LBUTTON, 0},
          {Query, VK_LBUTTON, 0},
          {Query, VK_LBUTTON, 0}}},
        {"press and release between two queries",
         {{Query, VK_LBUTTON, 0},
          {Press, VK_LBUTTON, 0},
          {Release, VK_LBUTTON, 0},
          {Query, VK_LBUTTON, 0x0001},
          {Query, VK_LBUTTON, 0}}},
        {"two quick presses count once",
         {{Press, VK_RBUTTON, 0},
          {Release, VK_RBUTTON, 0},
          {Press, VK_RBUTTON, 0},
          {Release, VK_RBUTTON, 0},
          {Query, VK_RBUTTON, 0x0001},
          {Query, VK_RBUTTON, 0}}},
        {"a press outside every window counts",
         {{PressOutside, VK_MBUTTON, 0},
          {Query, VK_MBUTTON, 0x8001},
          {Query, VK_MBUTTON, 0x8000},
          {ReleaseOutside, VK_MBUTTON, 0},
          {Query, VK_MBUTTON, 0}}},
        {"each key keeps its own pressed bit",
         {{Press, VK_LBUTTON, 0},
          {Press, VK_RBUTTON, 0},
          {Query, VK_RBUTTON, 0x8001},
          {Query, VK_LBUTTON, 0x8001},
          {Release, VK_LBUTTON, 0},
          {Query, VK_RBUTTON, 0x8000},
          {Query, VK_LBUTTON, 0}}},
        {"keys like buttons",
         {{PressKey, VK_SPACE, 0}, {Query, VK_SPACE, 0x8001}, {ReleaseKey, VK_SPACE, 0}, {Query, VK_SPACE, 0}}},
        {"keys out of range", {{Query, -1, 0}, {Query, 256, 0}, {Query, 0x7FFFFFFF, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a host without leftovers: the one about separate pressed bits, for
        // example, ends with the right button still down.
        headless::Reset();
        Open();
        int index = 0;
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Press: headless::PressButton(s.key); break;
                case Release: headless::ReleaseButton(s.key); break;
                case PressOutside: headless::PressButtonOutside(s.key); break;
                case ReleaseOutside: headless::ReleaseButtonOutside(s.key); break;
                case PressKey: headless::PressKey(s.key); break;
                case ReleaseKey: headless::ReleaseKey(s.key); break;
                case Query: {
                    SHORT answer = GetAsyncKeyState(s.key);
                    // SHORT is signed, so 0x8001 arrives as -32767 and would never equal the int
                    // 32769 in the table. The cast to uint16_t compares the bits alone.
                    EXPECT_EQ(static_cast<uint16_t>(answer), s.expected) << "step " << index;
                    if (s.expected & 0x8000) { EXPECT_LT(answer, 0) << "the down bit is the sign bit"; }
                    break;
                }
            }
            ++index;
        }
    }
}

// ---------------------------------------------------------------- input messages

TEST_F(Headless, InputComesBeforePaintInClientCoordinates) {
    Open();
    headless::MoveMouse(54, 200);
    MSG msg = Get();
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(Low(msg.lParam), 54);
    EXPECT_EQ(High(msg.lParam), 200);
    EXPECT_EQ(msg.wParam, 0u);
    // Asked about first, as the real system does, with the screen position.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_NCHITTEST));
    // The hit test carries screen coordinates, the client area's origin plus the client position:
    // 416 + 54 = 470 and 272 + 200 = 472. The WM_MOUSEMOVE itself carries 54 and 200.
    EXPECT_EQ(Low(log[0].lParam), 416 + 54);
    EXPECT_EQ(High(log[0].lParam), 272 + 200);
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(Low(log[1].lParam), HTCLIENT);
    // WM_SETCURSOR packs two things in lParam: the hit test's answer in the low word and the mouse
    // message that caused it in the high word.
    EXPECT_EQ(High(log[1].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_PAINT));

    headless::PressButton(VK_LBUTTON);
    headless::MoveMouse(60, 70);
    headless::PressKey('N');
    headless::ReleaseKey('N');
    headless::ReleaseButton(VK_LBUTTON);
    // For mouse messages wParam holds the buttons down at that moment. The move made during the
    // press therefore carries MK_LBUTTON, and the release carries 0 because the button is already
    // up. For key messages it is the key.
    struct Expected {
        UINT message;
        WPARAM wParam;
    } expected[] = {{WM_LBUTTONDOWN, MK_LBUTTON},
                    {WM_MOUSEMOVE, MK_LBUTTON},
                    {WM_KEYDOWN, 'N'},
                    {WM_KEYUP, 'N'},
                    {WM_LBUTTONUP, 0},
                    {WM_PAINT, 0}};
    for (const Expected& e : expected) {
        msg = Get();
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam) << e.message;
    }
}

TEST_F(Headless, PostedMessagesBeatInputAndMovesOffTheClientAreaAreDropped) {
    Open();
    headless::MoveMouse(10, 10);
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_USER)) << "posted after the move, handed out before it";
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_MOUSEMOVE));

    // 192 by 243 is all there is; no capture, so nothing outside reaches the window.
    struct Point {
        // The last column inside is 191 and the last row 242, so 192 and 243 are the first values
        // outside. 65535 has the same low 16 bits as -1, the form a coordinate takes once packed
        // into lParam.
        int x, y;
    } outside[] = {{192, 10}, {10, 243}, {-1, 0}, {0, -1}, {65535, 65535}};
    for (const Point& p : outside) {
        headless::MoveMouse(p.x, p.y);
        // Getting the paint at once proves the move was dropped, because a queued move would have
        // been handed out ahead of it.
        EXPECT_EQ(Get().message, static_cast<UINT>(WM_PAINT)) << p.x << "," << p.y;
    }
    headless::MoveMouse(191, 242);
    MSG last = Get();
    EXPECT_EQ(last.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(Low(last.lParam), 191);
    EXPECT_EQ(High(last.lParam), 242);

    // A run of moves leaves only the newest.
    headless::MoveMouse(1, 1);
    headless::MoveMouse(2, 3);
    last = Get();
    EXPECT_EQ(Low(last.lParam), 2);
    EXPECT_EQ(High(last.lParam), 3);
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_PAINT));
}

// The quit is handed out after the posted messages and before any input,
// which waits behind it and comes out later as it was queued.
TEST_F(Headless, TheQuitComesBeforeWaitingInput) {
    Open();
    headless::MoveMouse(10, 20);
    headless::PressButton(VK_LBUTTON);
    PostMessageA(window, WM_USER, 0, 0);
    PostQuitMessage(5);
    MSG msg = {};
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_USER));
    // Called directly and not through Get, because the return value matters here: 0 is how
    // GetMessageA reports the quit.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
    // The WM_NCHITTEST and WM_SETCURSOR that go with a move are sent when the move is taken from
    // the queue. While it waits behind the quit, the window must have heard nothing.
    EXPECT_EQ(log.size(), 0u) << "no mouse move announced to the window";
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(Get().message, static_cast<UINT>(WM_PAINT));
}

TEST_F(Headless, TheCloseBoxDestroysTheWindowThroughTheDefaultProcedure) {
    Open();
    headless::RequestClose();
    MSG msg = Get();
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND)) << "ahead of the paint";
    EXPECT_EQ(msg.hwnd, window);
    // The low four bits of a WM_SYSCOMMAND's wParam belong to the system, so they are masked off
    // before comparing.
    EXPECT_EQ(msg.wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_TRUE(IsWindow(window)) << "nothing happens before it is dispatched";
    // One dispatch runs the whole chain: Proc passes WM_SYSCOMMAND to DefWindowProcA, that leads
    // to WM_CLOSE, whose default handling destroys the window, and WM_DESTROY makes Proc post the
    // quit that GetMessageA reports further down.
    DispatchMessageA(&msg);
    std::vector<UINT> order;
    for (const Seen& s : log)
        if (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.push_back(s.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(headless::Windows().at(0).destroyed);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);

    headless::RequestClose();  // a close box of a window that is gone
    // The quit has been taken and no window is left to paint, so a close request that queued
    // anything would show up here as a message instead of the exception.
    EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), headless::WouldBlock);
}

// ---------------------------------------------------------------- windows that can't be made

TEST_F(Headless, AWindowThePlatformCantMakeSaysWhyOnOneLine) {
    struct Case {
        const char* className;
        HWND parent;
        bool displayRefuses;
        const char* said;
    } cases[] = {
        {"NoSuchClass", nullptr, false,
         "vorlani: cannot create the window \"Vorlani\": no window class \"NoSuchClass\" is registered\n"},
        {"HeadlessTest", reinterpret_cast<HWND>(uintptr_t(0x1234)), false,
         "vorlani: cannot create the window \"Vorlani\": its parent is not a window\n"},
        {"HeadlessTest", nullptr, true, "vorlani: cannot create the window \"Vorlani\": the display refused it\n"},
    };
    // The cases create their windows without Open, so the class must be registered here. Otherwise
    // the second and third would fail for want of a class and not for the reason they test.
    Class();
    size_t live = headless::LiveGdiObjects();
    for (const Case& c : cases) {
        headless::FailWindowCreation(c.displayRefuses);
        testing::internal::CaptureStderr();
        HWND made = CreateWindowExA(0, c.className, "Vorlani", WS_SYSMENU, 413, 250, 198, 268, c.parent, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(made, nullptr) << c.said;
    }
    EXPECT_TRUE(headless::Windows().empty());
    EXPECT_EQ(headless::LiveGdiObjects(), live) << "no window DC left behind";
    EXPECT_EQ(Sent(WM_CREATE), 0);
    // Compares the two counts instead of expecting a number: a failure before WM_NCCREATE gives 0
    // and 0, a later one must send a WM_NCDESTROY for each WM_NCCREATE.
    EXPECT_EQ(Sent(WM_NCCREATE), Sent(WM_NCDESTROY)) << "what began is ended";
}

// ---------------------------------------------------------------- the window's DC

TEST_F(Headless, TheWindowDcDrawsOnTheHostAndDiesWithTheWindow) {
    // Counted before the window exists, since its DC is one of the live objects and must be gone
    // again after DestroyWindow.
    size_t before = headless::LiveGdiObjects();
    Open();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(window), dc) << "one DC for the window's whole life";
    EXPECT_EQ(headless::PresentCount(), 0) << "showing presents nothing";
    SetPixel(dc, 5, 6, RGB(255, 0, 0));
    EXPECT_EQ(headless::PresentCount(), 1);
    host::Pixels screen = headless::Screen();
    ASSERT_EQ(screen.width, 192);
    ASSERT_EQ(screen.height, 243);
    // The host's pixels hold red in the high byte of 0xRRGGBB, while a COLORREF holds it in the
    // low one. RGB(255, 0, 0), which is 0x0000FF, must therefore appear as 0xFF0000, at index 6 *
    // 192 + 5 = 1157.
    EXPECT_EQ(screen.data[6 * 192 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(GetPixel(dc, 5, 6), RGB(255, 0, 0)) << "released, still the window's";

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(GetPixel(dc, 5, 6), CLR_INVALID);
    EXPECT_EQ(headless::LiveGdiObjects(), before);
    EXPECT_EQ(GetDC(window), nullptr);
}

TEST_F(Headless, ResetForgetsWindowsQueueAndQuit) {
    size_t before = headless::LiveGdiObjects();
    Open();
    HDC screenDC = GetDC(nullptr);
    ASSERT_NE(screenDC, nullptr);
    PostMessageA(window, WM_USER, 0, 0);
    PostQuitMessage(4);
    headless::Reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(headless::LiveGdiObjects(), before) << "the window's DC and the screen DC went with it";
    MSG msg;
    // Peeking returns at once on an empty queue, where GetMessageA would throw. It would also find
    // a leftover quit, so FALSE shows that both the posted message and the quit are gone.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// ---------------------------------------------------------------- sound

class HeadlessSounds : public Headless {
  protected:
    std::string folder;
    void SetUp() override {
        Headless::SetUp();
        char name[] = "/tmp/vorlani-sounds-XXXXXX";
        // mkdtemp writes the folder's final name over the X's, so it needs a writable array and
        // not a string literal.
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        Headless::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = folder + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a caller plays it. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(HeadlessSounds, OnlyARealWaveFilePlaysAndEveryCallReturnsAtOnce) {
    std::string wave = Read("media/clic.wav");
    ASSERT_GT(wave.size(), 44u) << "run from the repository root";
    std::string header = wave.substr(0, 44);
    std::string hugeData = header;
    // Bytes 40 to 43 are the data chunk's length, lowest byte first: FF FF FF 7F reads as
    // 0x7FFFFFFF, or 2147483647, while the file ends right after its header.
    hugeData[40] = hugeData[41] = hugeData[42] = static_cast<char>(0xFF);
    hugeData[43] = 0x7F;  // a data chunk of 2 GiB that isn't there
    std::string fifo = folder + "/fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string name;
        bool played;
    } cases[] = {
        {"media/clic.wav", true},
        {"media/won.wav", true},
        {"media/missing.wav", false},
        {"media/number.bmp", false},  // a file, but no sound
        {"media", false},             // a folder
        {Write("empty.wav", ""), false},
        {Write("header-only.wav", header), false},
        {Write("truncated.wav", wave.substr(0, wave.size() / 2)), true},
        {Write("huge-data.wav", hugeData), false},
        {Write("riff-junk.wav", "RIFF\x10\0\0\0WAVEfmt \xFF\xFF\xFF\xFF" + std::string(64, '\xAB')), false},
        {fifo, false},  // reading it would block forever
        {"/dev/zero", false},
    };
    headless::SetClock(500);
    // An asynchronous call answers TRUE even for a file that can't be played, so the return value
    // tells nothing apart. Whether a sound played is read from the host's log afterwards.
    for (const Case& c : cases) EXPECT_EQ(PlaySoundA(c.name.c_str(), nullptr, SND_ASYNC), TRUE) << c.name;
    EXPECT_EQ(PlaySoundA("media/clic.wav", nullptr, SND_ASYNC | SND_FILENAME), TRUE);

    const std::vector<headless::SoundCall>& log = headless::Sounds();
    ASSERT_EQ(log.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(log[i].name, cases[i].name);
        EXPECT_EQ(log[i].flags, static_cast<uint32_t>(SND_ASYNC)) << cases[i].name;
        EXPECT_EQ(log[i].played, cases[i].played) << cases[i].name;
    }
    EXPECT_EQ(log.back().flags, static_cast<uint32_t>(SND_ASYNC | SND_FILENAME));
    EXPECT_TRUE(log.back().played);
    EXPECT_EQ(headless::Clock(), 500u) << "no call waits";
    EXPECT_EQ(headless::SleepCalls(), 0);
}

// The same path holds a sound, then junk, then another sound. Remembering the first result by name
// alone would make the second call play and fail this test.
TEST_F(HeadlessSounds, AFileThatChangesIsReadAgain) {
    std::string path = Write("changing.wav", Read("media/clic.wav"));
    PlaySoundA(path.c_str(), nullptr, SND_ASYNC);
    Write("changing.wav", "no longer a sound");
    PlaySoundA(path.c_str(), nullptr, SND_ASYNC);
    Write("changing.wav", Read("media/won.wav"));
    PlaySoundA(path.c_str(), nullptr, SND_ASYNC);
    const std::vector<headless::SoundCall>& log = headless::Sounds();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].played);
    EXPECT_FALSE(log[1].played);
    EXPECT_TRUE(log[2].played);
}

TEST_F(HeadlessSounds, ANullNameOnlyStopsAndASynchronousCallSaysWhetherItPlays) {
    EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), TRUE);
    EXPECT_EQ(PlaySoundA("media/missing.wav", nullptr, SND_SYNC), FALSE);
    EXPECT_EQ(PlaySoundA("media/clic.wav", nullptr, SND_SYNC), TRUE);
    ASSERT_EQ(headless::Sounds().size(), 3u);
    EXPECT_EQ(headless::Sounds()[0].name, "");
    EXPECT_FALSE(headless::Sounds()[0].played);
}

// ---------------------------------------------------------------- clock, sleep, waiting, exit

TEST_F(Headless, TheClockMovesOnlyWhenSetOrSlept) {
    headless::SetClock(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    Sleep(10);
    Sleep(16);
    // The start is 16 short of the 32-bit wrap and the two sleeps add 26, which leaves 26 - 16 =
    // 10.
    EXPECT_EQ(timeGetTime(), 10u) << "32-bit, wrapping";
    EXPECT_EQ(headless::SleepCalls(), 2);
    EXPECT_EQ(headless::SleptMilliseconds(), 26u);
    Sleep(0);
    EXPECT_EQ(headless::SleepCalls(), 3);
    EXPECT_EQ(timeGetTime(), 10u);
}

TEST_F(Headless, WaitingWithNothingToComeThrowsInsteadOfHanging) {
    MSG msg;
    EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), headless::WouldBlock) << "no window at all";

    Open();
    ValidateRect(window, nullptr);
    EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), headless::WouldBlock) << "validated: no paint";

    int waits = 0;
    // The hook runs each time GetMessageA has nothing to hand out, and the queue is then looked at
    // again. The first wait supplies a move, the second a posted message, the third nothing, so
    // that call throws and the count ends at 3.
    headless::OnWait([&] {
        ++waits;
        if (waits == 1) headless::MoveMouse(3, 4);
        if (waits == 2) PostMessageA(window, WM_USER, 0, 0);
    });
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER)) << "a hook may post as well";
    EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), headless::WouldBlock) << "the hook gave nothing more";
    EXPECT_EQ(waits, 3);
}

TEST_F(Headless, ExitProcessEndsWithItsCode) {
    try {
        // On this host the call ends in an exception instead of ending the process, so the test
        // can catch it and read the code. Reaching the next line means it returned.
        ExitProcess(42);
        FAIL() << "returned";
    } catch (const headless::ProcessExit& exit) { EXPECT_EQ(exit.code, 42u); }
}

TEST_F(Headless, TheScreenSizeIsTheHostsAndTheWindowSitsWhereItWasPut) {
    headless::SetScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    Open();
    std::vector<headless::WindowInfo> windows = headless::Windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].caption, "Vorlani");
    EXPECT_EQ(windows[0].clientX, 416);
    EXPECT_EQ(windows[0].clientY, 272);
    EXPECT_EQ(windows[0].clientW, 192);
    EXPECT_EQ(windows[0].clientH, 243);
    EXPECT_TRUE(windows[0].shown);
    EXPECT_FALSE(windows[0].destroyed);
}

TEST_F(Headless, SaveScreenWritesTheLastFrame) {
    Open();
    // The process number in the name keeps test runs going on side by side from overwriting each
    // other's file.
    std::string path = "/tmp/vorlani-screen-" + std::to_string(getpid()) + ".bmp";
    EXPECT_FALSE(headless::SaveScreen(path)) << "nothing presented yet";
    SetPixel(GetDC(window), 0, 0, RGB(0, 0, 255));
    ASSERT_TRUE(headless::SaveScreen(path));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // Removed before the checks, so a failed assertion leaves no file behind. The loaded bitmap no
    // longer needs it.
    std::remove(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 192);
    EXPECT_EQ(info.bmHeight, 243);
    // Blue at the corner would come back as red if saving or loading swapped the colour bytes. Its
    // neighbour, never drawn on, must still be black.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    // GDI does not delete a bitmap that is still selected into a DC, so the DC's first bitmap goes
    // back in before the clean-up.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

}  // namespace
