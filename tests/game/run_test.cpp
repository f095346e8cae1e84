// Whole runs of the program on the headless host, from start-up to the end of
// the process, with scripted input and a set clock.
#include "game_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "draw/text.h"
#include "draw/tilesheet.h"
#include "shell/handles.h"

namespace {

using namespace game_test;

constexpr uint32_t kSeed = 12345;  // deals 4 3 1 / 5 6 9 / 8 7 2

class Runs : public ::testing::Test {
  protected:
    void TearDown() override { headless::Reset(); }
};

TEST_F(Runs, ClosingEndsTheProcessAndReleasesEverything) {
    size_t before = headless::LiveGdiObjects();
    int sleepsAtClose = 0;
    RunResult run = RunGame(kSeed, [&](int frame) {
        if (frame == 3) {
            sleepsAtClose = headless::SleepCalls();
            headless::RequestClose();
        }
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.frames, 3) << "no frame after the close";
    EXPECT_GT(headless::SleepCalls(), sleepsAtClose) << "the pass that takes the quit still pauses";
    EXPECT_EQ(gameState.clickLock, 0);
    EXPECT_EQ(headless::LiveGdiObjects(), before) << "the sheet, the back buffer and the font are gone";
    std::vector<headless::WindowInfo> windows = headless::Windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0].destroyed);
}

// The end sequence lets go of the tile sheet first, then the back buffer and
// the font, each DC before the bitmap selected into it, and destroys the
// window last, unless the close box has destroyed it already.
TEST_F(Runs, TheEndSequenceReleasesInOrder) {
    enum Ending { kCloseBox, kQuitMessage };
    for (Ending ending : {kCloseBox, kQuitMessage}) {
        SCOPED_TRACE(ending == kCloseBox ? "close box" : "quit message");
        using Entry = std::pair<std::string, const void*>;
        std::vector<Entry> expected;
        size_t mark = 0;
        RunGame(kSeed, [&](int frame) {
            if (frame != 3) return;
            expected = {{"DeleteDC", tileSheet.dc},  {"DeleteObject", tileSheet.bitmap},
                        {"DeleteDC", backBuffer.dc}, {"DeleteObject", backBuffer.bitmap},
                        {"DeleteObject", textFont},  {"DestroyWindow", gameWindow}};
            if (ending == kCloseBox) {
                expected.insert(expected.begin(), Entry{"DestroyWindow", gameWindow});  // by the default procedure
                headless::RequestClose();
            } else {
                PostQuitMessage(0);  // the loop ends with the window still open
            }
            mark = headless::Calls().size();
        });
        std::vector<Entry> released;
        for (size_t i = mark; i < headless::Calls().size(); ++i)
            released.push_back(Entry{headless::Calls()[i].name, headless::Calls()[i].handle});
        EXPECT_EQ(released, expected);
        ASSERT_EQ(headless::Windows().size(), 1u);
        EXPECT_TRUE(headless::Windows()[0].destroyed);
    }
}

// A window the platform can't make ends the program at once with code 1,
// before anything else is made; on Linux the platform says why.
TEST_F(Runs, WithoutAWindowTheProgramEndsWithCodeOne) {
    size_t before = headless::LiveGdiObjects();
    headless::Reset();
    headless::FailWindowCreation(true);
    testing::internal::CaptureStderr();
    program_run::Ending ending = program_run::RunProgram();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ending.exited);
    EXPECT_FALSE(ending.blocked);
    EXPECT_EQ(ending.code, 1u);
    EXPECT_EQ(said, "vorlani: cannot create the window \"Vorlani\": the display refused it\n");
    EXPECT_EQ(headless::PresentCount(), 0);
    EXPECT_TRUE(headless::Windows().empty());
    EXPECT_TRUE(headless::Sounds().empty());
    EXPECT_EQ(headless::LiveGdiObjects(), before) << "no back buffer, font or tile sheet was made";
}

TEST_F(Runs, TheWindowIsCentredWithItsCaption) {
    struct Case {
        int screenW, screenH, clientX, clientY;
    } cases[] = {
        {1024, 768, 413 + 3, 250 + 22},
        {1025, 769, 413 + 3, 250 + 22},  // the odd spare pixel goes right and down
        {195, 265, -1 + 3, -1 + 22},     // narrower than the window: rounded toward zero
    };
    for (const Case& c : cases) {
        std::vector<headless::WindowInfo> windows;
        headless::Reset();
        headless::SetScreenSize(c.screenW, c.screenH);
        headless::OnPresent([&] {
            windows = headless::Windows();
            headless::RequestClose();
        });
        program_run::RunProgram();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].caption, "Vorlani");
        EXPECT_TRUE(windows[0].shown);
        EXPECT_EQ(windows[0].clientX, c.clientX) << c.screenW;
        EXPECT_EQ(windows[0].clientY, c.clientY) << c.screenH;
        EXPECT_EQ(windows[0].clientW, 192);
        EXPECT_EQ(windows[0].clientH, 243);
    }
}

TEST_F(Runs, APressHeldAcrossManyFramesMovesOneTile) {
    std::vector<int32_t> boardAtEnd;
    int32_t countWhileHeld = -1, countReleased = -1;
    RunResult run = RunGame(kSeed, [&](int frame) {
        if (frame == 1) {
            board_cells::MoveMouseTo(4);  // tile 6 beside the blank
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 10) board_cells::MoveMouseTo(1);  // now above the new blank: held, so no move
        if (frame == 20) board_cells::MoveMouseTo(5);  // and back beside it
        if (frame == 29) countWhileHeld = gameState.moveCount;
        if (frame == 30) headless::ReleaseButton(VK_LBUTTON);
        if (frame == 34) countReleased = gameState.moveCount;
        if (frame == 35) {
            board_cells::MoveMouseTo(1);  // a new press acts again
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 40) {
            headless::ReleaseButton(VK_LBUTTON);
            boardAtEnd.assign(gameState.board, gameState.board + 9);
            headless::RequestClose();
        }
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(countWhileHeld, 1) << "one tile for the held press, wherever it was dragged";
    EXPECT_EQ(countReleased, 1);
    EXPECT_EQ(gameState.moveCount, 2);
    EXPECT_EQ(boardAtEnd, (std::vector<int32_t>{4, 0, 1, 5, 3, 6, 8, 7, 2}));
    EXPECT_EQ(headless::Sounds().size(), 2u);
}

// Every set of buttons held from frame 1 to frame 20: any button down keeps
// the lock and skips the pause on every pass; with none down, each pass
// clears the lock and pauses once. The left button held at (0, 0), on a tile
// that can't move, uses no press; the lock set by hand shows whether the
// passes clear it.
TEST_F(Runs, TheLockClearsAndTheLoopPausesOnlyWithNoButtonDown) {
    struct Case {
        std::vector<int> held;
        bool rests;
    } cases[] = {
        {{}, true},
        {{VK_LBUTTON}, false},
        {{VK_RBUTTON}, false},
        {{VK_MBUTTON}, false},
        {{VK_LBUTTON, VK_RBUTTON}, false},
        {{VK_LBUTTON, VK_MBUTTON}, false},
        {{VK_RBUTTON, VK_MBUTTON}, false},
        {{VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons held: " << ::testing::PrintToString(c.held));
        int sleepsWhileHeld = -1;
        int32_t lockWhileHeld = -1;
        RunGame(kSeed, [&](int frame) {
            if (frame == 1) {
                gameState.clickLock = 1;
                for (int button : c.held) headless::PressButton(button);
            }
            if (frame == 3) sleepsWhileHeld = headless::SleepCalls();
            if (frame == 20) {
                lockWhileHeld = gameState.clickLock;
                sleepsWhileHeld = headless::SleepCalls() - sleepsWhileHeld;
                for (int button : c.held) headless::ReleaseButton(button);
            }
            if (frame == 25) headless::RequestClose();
        });
        EXPECT_EQ(lockWhileHeld, c.rests ? 0 : 1);
        EXPECT_EQ(sleepsWhileHeld, c.rests ? 17 : 0) << "the passes after frames 3 to 19";
        EXPECT_EQ(gameState.clickLock, 0) << "released again, the lock clears";
    }
}

// The pass that takes the quit message goes on as every pass does: it polls
// the buttons and, with none down, clears the lock and pauses 10 ms; then the
// end sequence runs. A click just before the quit is seen by the poll of that
// frame's own pass, which so neither clears the lock set in the frame nor
// pauses; a button held keeps the lock through the quit pass as well.
TEST_F(Runs, ThePassThatTakesTheQuitPollsClearsTheLockAndPauses) {
    struct Case {
        const char* name;
        bool closeBox;  // else a quit message posted with the window open
        int held;       // a button down through the end, or 0 for a click
        int pauses;     // from the frame to the end
        int32_t lock;   // at the end
    } cases[] = {
        {"quit message after a click", false, 0, 1, 0},
        {"quit message, right button held", false, VK_RBUTTON, 0, 1},
        {"close box after a click", true, 0, 2, 0},  // the pass that closes the window pauses too
        {"close box, left button held", true, VK_LBUTTON, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int sleepsAtQuit = 0;
        RunResult run = RunGame(kSeed, [&](int frame) {
            if (frame != 3) return;
            gameState.clickLock = 1;
            headless::PressButton(c.held ? c.held : VK_LBUTTON);
            if (!c.held) headless::ReleaseButton(VK_LBUTTON);
            if (c.closeBox) {
                headless::RequestClose();
            } else {
                PostQuitMessage(0);
            }
            sleepsAtQuit = headless::SleepCalls();
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.frames, 3) << "no frame after the quit";
        EXPECT_EQ(headless::SleepCalls() - sleepsAtQuit, c.pauses);
        EXPECT_EQ(headless::SleptMilliseconds(), 10ull * headless::SleepCalls());
        EXPECT_EQ(gameState.clickLock, c.lock);
        ASSERT_EQ(headless::Windows().size(), 1u);
        EXPECT_TRUE(headless::Windows()[0].destroyed) << "and the end sequence ran";
    }
}

// A quit posted while input waits is handed out first. The game takes it and
// dispatches nothing more: the waiting move never reaches the window
// procedure, so the pointer stays where it was and no tile moves. The pass
// still reads the buttons from the platform, so a press that waits as a
// message is down for it: the lock stays and the pause is skipped.
TEST_F(Runs, AQuitPostedWhileInputWaitsEndsTheGameFirst) {
    struct Case {
        const char* name;
        void (*queue)();
        int pauses;
        int32_t lock;
    } cases[] = {
        {"a move onto a movable tile", [] { board_cells::MoveMouseTo(4); }, 2, 0},
        {"a left press on a movable tile",
         [] {
             board_cells::MoveMouseTo(4);
             headless::PressButton(VK_LBUTTON);
         },
         0, 1},
        {"a key", [] { headless::PressKey('N'); }, 2, 0},
    };
    const board_cells::Point before = board_cells::Centre(0);  // tile 4, which can't move
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int sleepsAtQuit = 0;
        InputState pointerAtQuit{};
        std::vector<int32_t> boardAtQuit;
        RunResult run = RunGame(kSeed, [&](int frame) {
            if (frame == 1) headless::MoveMouse(before.x, before.y);
            if (frame != 3) return;
            pointerAtQuit = inputState;
            boardAtQuit.assign(gameState.board, gameState.board + 9);
            gameState.clickLock = 1;
            c.queue();
            PostQuitMessage(0);
            sleepsAtQuit = headless::SleepCalls();
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.frames, 3);
        EXPECT_EQ(pointerAtQuit.mouseX, before.x);
        EXPECT_EQ(pointerAtQuit.mouseY, before.y);
        EXPECT_EQ(inputState.mouseX, before.x) << "the waiting move was never dispatched";
        EXPECT_EQ(inputState.mouseY, before.y);
        EXPECT_EQ(std::vector<int32_t>(gameState.board, gameState.board + 9), boardAtQuit);
        EXPECT_EQ(gameState.moveCount, 0);
        EXPECT_TRUE(headless::Sounds().empty());
        EXPECT_EQ(headless::SleepCalls() - sleepsAtQuit, c.pauses);
        EXPECT_EQ(gameState.clickLock, c.lock);
    }
}

TEST_F(Runs, IdleFramesKeepComingAndThePauseIsTenMilliseconds) {
    RunResult run = RunGame(kSeed, [&](int frame) {
        if (frame == 200) headless::RequestClose();
    });
    EXPECT_EQ(run.frames, 200);
    EXPECT_GE(headless::SleepCalls(), 199);
    EXPECT_EQ(headless::SleptMilliseconds(), 10ull * headless::SleepCalls());
}

TEST_F(Runs, OutsideCellsHold255Throughout) {
    bool intact = true;
    RunGame(kSeed, [&](int frame) {
        for (int i = 9; i < 26; ++i) intact = intact && gameState.board[i] == OUTSIDE;
        // Presses everywhere, including right of and below the board.
        headless::MoveMouse((frame * 37) % 400, (frame * 53) % 300);
        if (frame % 4 == 0) headless::PressButton(VK_LBUTTON);
        if (frame % 4 == 2) headless::ReleaseButton(VK_LBUTTON);
        if (frame == 400) headless::RequestClose();
    });
    EXPECT_TRUE(intact);
}

TEST_F(Runs, MouseMovesSetThePositionAndButtonsAndKeysChangeNothing) {
    std::vector<int32_t> board;
    InputState afterMove{}, afterPress{};
    GameState before{}, afterKeys{};
    RunGame(kSeed, [&](int frame) {
        if (frame == 1) headless::MoveMouse(54, 200);
        if (frame == 2) {
            afterMove = inputState;
            headless::PressButton(VK_RBUTTON);
        }
        if (frame == 3) {
            afterPress = inputState;
            headless::ReleaseButton(VK_RBUTTON);
            before = gameState;
            headless::PressKey(VK_SPACE);
            headless::ReleaseKey(VK_SPACE);
            headless::PressKey('N');
        }
        if (frame == 6) {
            afterKeys = gameState;
            headless::RequestClose();
        }
    });
    EXPECT_EQ(afterMove.mouseX, 54);
    EXPECT_EQ(afterMove.mouseY, 200);
    EXPECT_EQ(afterPress.mouseX, 54);
    EXPECT_EQ(afterPress.mouseY, 200);
    EXPECT_EQ(std::vector<int32_t>(before.board, before.board + 26),
              std::vector<int32_t>(afterKeys.board, afterKeys.board + 26));
    EXPECT_EQ(afterKeys.moveCount, before.moveCount);
}

// The buttons are read wherever the pointer is, and the pointer is where it
// last was over the window: a press off the window is located there. Moves
// while a button pressed off the window is down are the other window's.
TEST_F(Runs, APressOutsideTheWindowIsWhereThePointerLastWasInside) {
    const struct Case {
        const char* name;
        board_cells::Point last;  // the pointer's last place over the window
        board_cells::Point out;   // where it leaves to and is pressed
        board_cells::Point in;    // where it is dragged back in to, pressed (none: x < 0)
        int moves;                // moves counted after the release
        bool dealt;               // NEW dealt anew
    } cases[] = {
        {"from a tile beside the blank", board_cells::Centre(2), {250, 30}, {-1, -1}, 1, false},
        {"from the NEW label", {90, 206}, {90, 300}, {-1, -1}, 0, true},
        {"from a tile that can't move, across the edge of one that can",
         board_cells::Centre(7),
         {230, 150},
         {-1, -1},
         0,
         false},
        {"dragged in onto a tile that can move and released there",
         board_cells::Centre(0),
         {-30, 40},
         board_cells::Centre(2),
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t dealt[9] = {}, movesAfter = -1, boardAfter[9] = {};
        RunGame(kSeed, [&](int frame) {
            if (frame == 1) {
                for (int i = 0; i < 9; ++i) dealt[i] = gameState.board[i];
                headless::MoveMouse(c.last.x, c.last.y);
            }
            if (frame == 2) headless::MoveMouse(c.out.x, c.out.y);
            if (frame == 3) headless::PressButtonOutside(VK_LBUTTON);
            if (frame == 5 && c.in.x >= 0) headless::MoveMouse(c.in.x, c.in.y);
            if (frame == 7) {
                if (c.in.x >= 0)
                    headless::ReleaseButton(VK_LBUTTON);
                else
                    headless::ReleaseButtonOutside(VK_LBUTTON);
            }
            if (frame == 10) {
                movesAfter = gameState.moveCount;
                for (int i = 0; i < 9; ++i) boardAfter[i] = gameState.board[i];
                headless::RequestClose();
            }
        });
        EXPECT_EQ(movesAfter, c.moves);
        bool same = true;
        for (int i = 0; i < 9; ++i) same = same && (boardAfter[i] == dealt[i] || (dealt[i] == 9 && !boardAfter[i]));
        EXPECT_EQ(!same, c.dealt || c.moves > 0) << "the board changed";
    }
}

// A failed start: the window is shown and closed at once, Shutdown runs at
// start-up and again in the end sequence, and the process ends with code 1;
// on Linux the platform says which file and why.
TEST_F(Runs, WithoutTheTilePictureTheWindowClosesBeforeAnyFrame) {
    char folder[] = "/tmp/vorlani-nomedia-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    size_t before = headless::LiveGdiObjects();
    testing::internal::CaptureStderr();
    RunResult run = RunGame(kSeed, nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    std::vector<headless::WindowInfo> windows = headless::Windows();
    size_t after = headless::LiveGdiObjects();
    int destroys = 0;
    for (const headless::Call& call : headless::Calls()) destroys += call.name == "DestroyWindow";
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(folder);

    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1u);
    if (kStderrCaptured) {
        EXPECT_EQ(said, std::string("vorlani: cannot load the picture \"media/number.bmp\" from ") + folder +
                            ": no such file\n");
    }
    EXPECT_EQ(destroys, 2) << "Shutdown at start-up and in the end sequence";
    EXPECT_EQ(run.frames, 0);
    EXPECT_EQ(headless::PresentCount(), 0);
    EXPECT_TRUE(headless::Sounds().empty());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0].shown) << "the window was shown";
    EXPECT_TRUE(windows[0].destroyed) << "and closed at once";
    EXPECT_EQ(after, before);
    EXPECT_EQ(backBuffer.dc, nullptr);
}

}  // namespace
