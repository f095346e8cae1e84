// How windows and the message queue behave, as the game relies on it. Built
// into both programs: natively against platform/ on the headless host, and
// as the Windows build under Wine against the real API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform.h"
#include "support.h"

namespace {

// Recorder::phase holds one of these while a call is in progress, and RecordingProc stamps it on
// each message. That lets a test tell messages sent inside CreateWindowExA, ShowWindow or
// DestroyWindow from those arriving at other times.
enum Phase { kOutside, kCreating, kShowing, kDestroying };

// One message as the window procedure received it. The parameters are kept as raw numbers, so a
// pointer in lParam must not be followed later: what it pointed to may be gone once the message
// has been answered.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Phase phase;
};

// What the test window procedure saw, and how it answers.
struct Recorder {
    // In order of arrival, including messages nested inside others. Tests that create several
    // windows clear it between rounds, so that First and Count see just the current window.
    std::vector<Seen> log;
    Phase phase = kOutside;
    bool paintThroughDefault = false;  // WM_PAINT to DefWindowProcA, which validates
    bool quitOnDestroy = false;
    int quitCode = 0;
    // Zero refuses nothing, because RecordingProc compares it with WM_NCCREATE and WM_CREATE
    // alone.
    UINT abortOn = 0;  // WM_NCCREATE answers FALSE, WM_CREATE answers -1

    // Keeps the order of arrival and any repeats, so the result can be compared with an exact
    // list.
    std::vector<UINT> Messages(Phase which) const {
        std::vector<UINT> list;
        for (const Seen& s : log)
            if (s.phase == which) list.push_back(s.message);
        return list;
    }
    // The pointer goes into the log's own storage, so it holds until the next message is recorded
    // or the log is cleared. Read what is needed from it before calling anything that may send
    // messages. Null means the message has not been seen.
    const Seen* First(UINT message) const {
        for (const Seen& s : log)
            if (s.message == message) return &s;
        return nullptr;
    }
    int Count(UINT message) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const Seen& s) { return s.message == message; }));
    }
};

// A window procedure has no argument for the test's own data, so the current fixture's Recorder is
// reached through this pointer. It is null outside a test, and both procedures check for that.
Recorder* recorder = nullptr;

// Logs first and answers afterwards, so a refused WM_NCCREATE or WM_CREATE still shows up in the
// log. Messages not answered in the switch go on to DefWindowProcA, which does the real work of
// moving, activating and closing.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorder* r = recorder;
    if (r) r->log.push_back(Seen{message, wParam, lParam, r->phase});
    switch (message) {
        case WM_NCCREATE:
            if (r && r->abortOn == WM_NCCREATE) return FALSE;
            break;
        // Creation goes on after 0, while -1 makes CreateWindowExA give up and return null.
        case WM_CREATE: return r && r->abortOn == WM_CREATE ? -1 : 0;
        case WM_PAINT:
            if (r && r->paintThroughDefault) break;
            return 0;  // like the game: answered, never validated
        // Nonzero tells the caller the background is dealt with, so the class's black brush is not
        // painted here.
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY:
            // Posting the quit from inside WM_DESTROY means it is already pending when
            // DestroyWindow returns.
            if (r && r->quitOnDestroy) PostQuitMessage(r->quitCode);
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Mouse, keyboard and non-client mouse messages. Under Wine a fresh virtual
// display has the pointer at its centre, inside a centred window, so a mouse
// move may turn up at any point; the tests step over input.
bool IsInput(UINT m) {
    return (m >= 0x0200 && m <= 0x020E) || (m >= 0x00A0 && m <= 0x00AD) || (m >= 0x0100 && m <= 0x0109);
}

// `expected` appears in `seen` in this order, other messages between allowed.
::testing::AssertionResult HasInOrder(const std::vector<UINT>& seen, const std::vector<UINT>& expected) {
    // `at` is the index of the next expected message and moves on a match. Expecting A, B and
    // seeing A, X, B takes it from 0 to 1, leaves it at 1 for X, then reaches 2, the full length,
    // which is success. On failure it names the first message not found.
    size_t at = 0;
    for (UINT m : seen)
        if (at < expected.size() && m == expected[at]) ++at;
    if (at == expected.size()) return ::testing::AssertionSuccess();
    std::string list;
    for (UINT m : seen) list += " 0x" + std::to_string(m);
    return ::testing::AssertionFailure() << "message #" << at << " (" << expected[at]
                                         << ") missing or out of order in:" << list;
}

// The cast to short keeps the sign, since a coordinate can be negative: a low word of 0xFFFD reads
// as -3, not 65533.
int Low(LPARAM value) { return static_cast<short>(static_cast<DWORD>(value) & 0xFFFF); }
int High(LPARAM value) { return static_cast<short>((static_cast<DWORD>(value) >> 16) & 0xFFFF); }

const char kClass[] = "VorlaniConformance";

// Gives each test its own Recorder and at most one current window. Create and Show set the phase
// around their calls. Next and SomethingWaits are the two ways to read the queue: Next dispatches
// what it returns, SomethingWaits does not.
class WindowConformance : public ::testing::Test {
  protected:
    Recorder rec;
    HWND window = nullptr;

    void SetUp() override {
        // A static local, so the class is registered once per process and later tests reuse the
        // result. Registering it again would fail, as the test of a second registration shows.
        static WORD atom = [] {
            WNDCLASSA c = {};
            c.style = CS_HREDRAW | CS_VREDRAW;
            c.lpfnWndProc = RecordingProc;
            c.hInstance = GetModuleHandleA(nullptr);
            c.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
            c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            c.lpszClassName = kClass;
            return RegisterClassA(&c);
        }();
        ASSERT_NE(atom, 0);
        // Set before any window exists, so that even the first creation message is logged.
        recorder = &rec;
    }

    void TearDown() override {
        // Done while `recorder` is still set, so the messages of destruction reach a live
        // Recorder. Tests that destroy their window themselves are covered by the IsWindow check.
        if (window && IsWindow(window)) DestroyWindow(window);
        MSG msg;
        // Empties the thread's queue, including a quit left pending, which the next test would
        // otherwise receive. Nothing is dispatched, and the bound keeps a message that keeps
        // coming back from hanging the run.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {}
        // `rec` goes away with the fixture, so the pointer must not outlive it.
        recorder = nullptr;
    }

    // The game's window: style WS_SYSMENU, centred on the screen.
    HWND Create(int width = 198, int height = 268) {
        int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        rec.phase = kCreating;
        // `window` is assigned when the call returns. During the creation messages it still holds
        // its earlier value, and after a refused creation it is null.
        window = CreateWindowExA(0, kClass, "Vorlani", WS_SYSMENU, x, y, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        rec.phase = kOutside;
        return window;
    }

    void Show() {
        rec.phase = kShowing;
        ShowWindow(window, SW_SHOW);
        rec.phase = kOutside;
    }

    // Takes and dispatches messages until one that isn't input; returns it
    // with GetMessageA's answer in `result`.
    MSG Next(BOOL* result = nullptr) {
        MSG msg = {};
        for (int i = 0; i < 100; ++i) {
            // GetMessageA blocks on an empty queue, so call Next when a paint, a posted message or
            // a quit is known to be pending.
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (result) *result = got;
            // A quit gives 0 and an error gives -1. Neither is dispatched, and both end the loop
            // at once.
            if (got > 0) DispatchMessageA(&msg);
            if (got <= 0 || !IsInput(msg.message)) return msg;
        }
        ADD_FAILURE() << "only input";
        return msg;
    }

    // Whether a paint message (or anything else but input) waits, without waiting.
    bool SomethingWaits(UINT* what = nullptr) {
        MSG msg;
        // PM_REMOVE takes a posted message out of the queue for good, and it never reaches the
        // window. A paint is different: it stays due until its area is validated, so finding
        // WM_PAINT here does not use it up.
        for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (IsInput(msg.message)) {
                DispatchMessageA(&msg);
                continue;
            }
            if (what) *what = msg.message;
            return true;
        }
        return false;
    }
};

TEST_F(WindowConformance, CreatingAndShowingSendTheirMessagesInOrder) {
    ASSERT_NE(Create(), nullptr);
    // Compared exactly, since these four are sent within CreateWindowExA. The showing list below
    // is checked for order alone and allows other messages in between.
    EXPECT_EQ(rec.Messages(kCreating), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
    Show();
    // Received inside the calls themselves: sent to the procedure, not queued.
    EXPECT_TRUE(HasInOrder(rec.Messages(kShowing),
                           {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                            WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    std::vector<UINT> all;
    for (const Seen& s : rec.log) all.push_back(s.message);
    EXPECT_TRUE(HasInOrder(all, {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_ERASEBKGND, WM_SIZE, WM_MOVE}));

    const Seen* shown = rec.First(WM_SHOWWINDOW);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->wParam, 1u);
    const Seen* erase = rec.First(WM_ERASEBKGND);
    ASSERT_NE(erase, nullptr);
    EXPECT_NE(erase->wParam, 0u) << "erased through a device context";
    const Seen* size = rec.First(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_RESTORED));
    // 198 less a 3-pixel frame on both sides is 192, and 268 less 3 + 3 for the frame and 19 for
    // the caption is 243.
    EXPECT_EQ(Low(size->lParam), 192);
    EXPECT_EQ(High(size->lParam), 243);
    const Seen* move = rec.First(WM_MOVE);
    ASSERT_NE(move, nullptr);
    // The client area starts 3 in from the window's left edge and 3 + 19 = 22 down from its top.
    // On a screen 1024 wide, the window sits at (1024 - 198) / 2 = 413 and the client origin at
    // 416.
    EXPECT_EQ(Low(move->lParam), (GetSystemMetrics(SM_CXSCREEN) - 198) / 2 + 3) << "the client origin on screen";
    EXPECT_EQ(High(move->lParam), (GetSystemMetrics(SM_CYSCREEN) - 268) / 2 + 22);

    // Nothing of it waits in the queue: the first thing there is the paint.
    UINT waiting = 0;
    ASSERT_TRUE(SomethingWaits(&waiting));
    EXPECT_EQ(waiting, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(rec.Count(WM_CREATE), 1);
    EXPECT_EQ(rec.Count(WM_SIZE), 1);
}

TEST_F(WindowConformance, TheClientAreaIsTheWindowLessFrameAndCaption) {
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXFIXEDFRAME), 3);
    EXPECT_EQ(GetSystemMetrics(SM_CYFIXEDFRAME), 3);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
    struct Case {
        // Both follow from the metrics above: 300 - 6 = 294 and 200 - 6 - 19 = 175. The second
        // size shows that the difference does not depend on the game's own size.
        int width, height, clientW, clientH;
    } cases[] = {{198, 268, 192, 243}, {300, 200, 294, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Without this, First(WM_MOVE) in the second round would return the first window's move.
        rec.log.clear();
        ASSERT_NE(Create(c.width, c.height), nullptr);
        int x = (GetSystemMetrics(SM_CXSCREEN) - c.width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - c.height) / 2;
        // Filled with -1 so that a call reporting success without writing the rectangle fails the
        // checks on it.
        RECT r = {-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(window, &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, c.clientW);
        EXPECT_EQ(r.bottom, c.clientH);
        ASSERT_TRUE(GetWindowRect(window, &r));
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.right, x + c.width);
        EXPECT_EQ(r.bottom, y + c.height);
        Show();
        const Seen* move = rec.First(WM_MOVE);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(Low(move->lParam), x + 3);
        EXPECT_EQ(High(move->lParam), y + 22);
        EXPECT_TRUE(DestroyWindow(window));
    }
}

TEST_F(WindowConformance, PaintKeepsComingWhileTheWindowIsNeverValidated) {
    ASSERT_NE(Create(), nullptr);
    Show();
    // Next dispatches each paint to RecordingProc, which answers 0 without validating, so the area
    // stays due and the next call finds another paint. The count at the end confirms that
    // ShowWindow sent none directly.
    for (int i = 0; i < 50; ++i) {
        MSG msg = Next();
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "pass " << i;
        ASSERT_EQ(msg.hwnd, window);
    }
    EXPECT_EQ(rec.Count(WM_PAINT), 50);
}

TEST_F(WindowConformance, OnlyValidationStopsThePaint) {
    enum How { kValidateAll, kValidateClientRect, kDefaultProc };
    for (How how : {kValidateAll, kValidateClientRect, kDefaultProc}) {
        SCOPED_TRACE(how);
        ASSERT_NE(Create(), nullptr);
        Show();
        ASSERT_EQ(Next().message, static_cast<UINT>(WM_PAINT));
        // Right and bottom are exclusive, so this covers the whole 192 by 243 client area.
        RECT client = {0, 0, 192, 243};
        switch (how) {
            case kValidateAll: EXPECT_TRUE(ValidateRect(window, nullptr)); break;
            case kValidateClientRect: EXPECT_TRUE(ValidateRect(window, &client)); break;
            case kDefaultProc:
                // The flag is set after the first paint, so that one leaves the window
                // unvalidated. The second goes through DefWindowProcA, which validates it.
                rec.paintThroughDefault = true;
                ASSERT_EQ(Next().message, static_cast<UINT>(WM_PAINT));
                break;
        }
        // If nothing waits here, the whole update area is gone, which is what makes the paint
        // after InvalidateRect below attributable to the band.
        EXPECT_FALSE(SomethingWaits());
        rec.paintThroughDefault = false;

        // Invalidating part of it brings the paint back, and validating that part ends it.
        RECT band = {0, 100, 192, 150};
        EXPECT_TRUE(InvalidateRect(window, &band, FALSE));
        UINT waiting = 0;
        EXPECT_TRUE(SomethingWaits(&waiting));
        EXPECT_EQ(waiting, static_cast<UINT>(WM_PAINT));
        // Still needed after the paint was found above, because peeking at it left the band
        // invalid. Validating exactly the invalidated rows, 100 up to 150, leaves nothing to
        // paint.
        EXPECT_TRUE(ValidateRect(window, &band));
        EXPECT_FALSE(SomethingWaits());
        EXPECT_TRUE(DestroyWindow(window));
    }
}

TEST_F(WindowConformance, PostedMessagesComeFirstInTheirOrder) {
    ASSERT_NE(Create(), nullptr);
    Show();
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 11, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 22, 0));  // for the thread, no window
    ASSERT_TRUE(PostMessageA(window, WM_USER + 3, 33, 0));
    // The declarators are initialised from left to right, so a to d are the messages in queue
    // order. The paint is last because it is produced when no posted message is left.
    MSG a = Next(), b = Next(), c = Next(), d = Next();
    EXPECT_EQ(a.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(a.hwnd, window);
    EXPECT_EQ(a.wParam, 11u);
    EXPECT_EQ(b.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(b.hwnd, nullptr);
    EXPECT_EQ(c.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(d.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(rec.Count(WM_USER + 1), 1) << "dispatched to the window";
    EXPECT_EQ(rec.Count(WM_USER + 2), 0) << "a thread message has no window to go to";
}

TEST_F(WindowConformance, TheQuitComesAfterThePostedMessagesEvenWithPaintPending) {
    ASSERT_NE(Create(), nullptr);
    Show();
    ASSERT_TRUE(PostMessageA(window, WM_USER, 1, 0));
    // The quit is held as a pending state and not queued among the posted messages, so the message
    // posted after it can still come out first.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 2, 0));

    MSG peeked;
    // PM_NOREMOVE leaves the message in place, so the first Next below gets the same one again.
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, static_cast<UINT>(WM_USER));

    // GetMessageA returns a positive number, 0 or -1, so -2 shows that `result` was never written.
    BOOL result = -2;
    MSG first = Next(&result), second = Next(&result);
    EXPECT_EQ(first.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(first.wParam, 1u);
    EXPECT_EQ(second.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(second.wParam, 2u) << "posted after the quit, still ahead of it";
    MSG quit = Next(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 7u);
    EXPECT_EQ(quit.hwnd, nullptr);
    EXPECT_EQ(Next(&result).message, static_cast<UINT>(WM_PAINT)) << "the quit is handed out once";
    EXPECT_GT(result, 0);
}

TEST_F(WindowConformance, DestroyingSendsDestroyThenNcDestroyAndTheHandleDies) {
    // The shown window goes first and may give up focus and activation on its way out. The hidden
    // one should send the two destroy messages and no more.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        rec.log.clear();
        ASSERT_NE(Create(), nullptr);
        if (shown) Show();
        // Kept apart from `window` so the stale handle can still be tried after destruction.
        HWND dead = window;
        ASSERT_TRUE(PostMessageA(window, WM_USER, 5, 0));
        rec.quitOnDestroy = true;
        rec.quitCode = 3;
        rec.phase = kDestroying;
        EXPECT_TRUE(DestroyWindow(window));
        rec.phase = kOutside;
        rec.quitOnDestroy = false;

        std::vector<UINT> destroying = rec.Messages(kDestroying);
        ASSERT_GE(destroying.size(), 2u);
        // Looks at the last two entries, because a shown window sends others before them.
        EXPECT_EQ(destroying[destroying.size() - 2], static_cast<UINT>(WM_DESTROY));
        EXPECT_EQ(destroying.back(), static_cast<UINT>(WM_NCDESTROY));
        if (!shown) { EXPECT_EQ(destroying.size(), 2u) << "a hidden window has nothing else to give up"; }
        EXPECT_FALSE(IsWindow(dead));

        // The quit from WM_DESTROY comes at once: the message posted to the
        // window went with it.
        BOOL result = -2;
        MSG quit = Next(&result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(quit.wParam, 3u);
        EXPECT_EQ(quit.hwnd, nullptr);
        EXPECT_EQ(rec.Count(WM_USER), 0);
        EXPECT_FALSE(SomethingWaits()) << "no paint for a dead window";

        size_t before = rec.log.size();
        EXPECT_FALSE(DestroyWindow(dead));
        EXPECT_EQ(rec.log.size(), before) << "a second DestroyWindow sends nothing";
        RECT r;
        EXPECT_FALSE(GetClientRect(dead, &r));
        EXPECT_FALSE(PostMessageA(dead, WM_USER, 0, 0));
        // Keeps TearDown from using the stale handle.
        window = nullptr;
    }
}

TEST_F(WindowConformance, ACloseRequestThroughTheDefaultProcedureDestroysTheWindow) {
    ASSERT_NE(Create(), nullptr);
    Show();
    rec.log.clear();
    rec.quitOnDestroy = true;
    // SendMessageA runs the whole chain before returning: DefWindowProcA turns SC_CLOSE into
    // WM_CLOSE and answers that by destroying the window. The phase is not changed, so all of it
    // is logged under kOutside.
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    std::vector<UINT> seen = rec.Messages(kOutside);
    EXPECT_TRUE(HasInOrder(seen, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    BOOL result = -2;
    EXPECT_EQ(Next(&result).message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(result, 0);
}

// Each case lists the exact messages up to the refusal, then WM_NCDESTROY. WM_NCCALCSIZE appears
// only when WM_NCCREATE was accepted. `window` ends up null, so TearDown has nothing to destroy.
TEST_F(WindowConformance, RefusingCreationAbortsIt) {
    struct Case {
        UINT abortOn;
        std::vector<UINT> sent;
    } cases[] = {
        {WM_NCCREATE, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abortOn);
        rec.log.clear();
        rec.abortOn = c.abortOn;
        EXPECT_EQ(Create(), nullptr);
        EXPECT_EQ(rec.Messages(kCreating), c.sent);
        EXPECT_FALSE(SomethingWaits());
    }
}

// Logs the marker 0xFFFF in place of the real message, so one count tells whether this procedure
// was ever called.
LRESULT CALLBACK OtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (recorder) recorder->log.push_back(Seen{0xFFFF, 0, 0, kOutside});
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WindowConformance, ASecondRegistrationOfTheSameNameFailsAndTheFirstStays) {
    WNDCLASSA c = {};
    c.lpfnWndProc = OtherProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = kClass;
    EXPECT_EQ(RegisterClassA(&c), 0);
    // Created by class name, so the window's messages show which registration the name still
    // refers to.
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(rec.Count(0xFFFF), 0) << "the second procedure never runs";
    EXPECT_EQ(rec.Count(WM_CREATE), 1);
}

TEST_F(WindowConformance, PredefinedIconAndCursorAndTheInstanceAreThere) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_NE(screen, nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace

// The clock the deal is seeded from counts from the machine's start, so two
// launches a few seconds apart seed differently.
TEST(Clock, CountsMillisecondsFromTheMachinesStart) {
    double uptime = testing_support::MachineUptimeMs();
    ASSERT_GE(uptime, 0) << "the machine's uptime can't be read";
    DWORD now = timeGetTime();
    // timeGetTime returns a 32-bit count, so the uptime is reduced the same way: 50 days is
    // 4,320,000,000 ms, which leaves 25,032,704. The two clocks are read one after the other, and
    // the check allows them to differ by a second.
    double expected = std::fmod(uptime, 4294967296.0);  // 32 bits, wrapping after 49.7 days
    EXPECT_NEAR(static_cast<double>(now), expected, 1000.0);
}
