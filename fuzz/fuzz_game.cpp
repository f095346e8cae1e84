// The whole game on the headless host, fed an arbitrary stream of mouse moves
// (any 16-bit coordinates), button states (any mix of left, right and middle,
// inside or outside the window) and frame ends. After every frame the board
// must still be a board:
//   - cells 9 to 25 hold 255;
//   - cells 0 to 8 hold 0 to 8 once each, or 1 to 9 once each in the frame in
//     which NEW dealt (the 9 becomes the blank at the next drawing);
//   - moveCount rises by one for a move (the blank swapped with a neighbour)
//     and otherwise only goes back to 0 by NEW;
//   - nothing moves while solved is 1.
// Any breach aborts. The run ends by closing the window, which must end the
// process with code 0 and free every GDI object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/state.h"
#include "harness/board_cells.h"
#include "harness/program_run.h"
#include "headless.h"
#include "platform.h"
#include "shell/input.h"

namespace {

constexpr int kMaxFrames = 3000;

struct Stream {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
};

[[noreturn]] void Fail(const char* what, int frame) {
    std::fprintf(stderr, "frame %d: %s\n", frame, what);
    std::fprintf(stderr, "board:");
    for (int i = 0; i < 26; ++i) std::fprintf(stderr, " %d", gameState.board[i]);
    std::fprintf(stderr, "\nmoveCount %d solved %d clickLock %d mouse (%d, %d)\n", gameState.moveCount,
                 gameState.solved, gameState.clickLock, inputState.mouseX, inputState.mouseY);
    std::abort();
}

bool HoldsEachOnce(const int32_t* cells, int lo) {
    int seen[10] = {};
    for (int i = 0; i < 9; ++i) {
        int v = cells[i];
        if (v < lo || v > lo + 8 || seen[v]++) return false;
    }
    return true;
}

bool Neighbours(int a, int b) {
    int d = a > b ? a - b : b - a;
    return d == 3 || (d == 1 && a / 3 == b / 3);
}

struct Checker {
    GameState previous{};
    int frame = 0;

    void AfterFrame() {
        ++frame;
        const GameState& now = gameState;
        for (int i = 9; i < 26; ++i)
            if (now.board[i] != OUTSIDE) Fail("a cell outside the board changed", frame);
        if (now.solved != 0 && now.solved != 1) Fail("solved is neither 0 nor 1", frame);
        if (now.clickLock != 0 && now.clickLock != 1) Fail("clickLock is neither 0 nor 1", frame);
        bool dealt = HoldsEachOnce(now.board, 1);
        if (!dealt && !HoldsEachOnce(now.board, 0)) Fail("cells 0 to 8 are not 0 to 8 once each", frame);
        if (dealt) {
            if (now.moveCount != 0 || now.solved != 0 || now.clickLock != 1) Fail("a deal without NEW's resets", frame);
        } else if (frame == 1) {
            if (now.moveCount != 0) Fail("the first frame counted a move", frame);
        } else {
            // This frame's drawing turned a fresh deal's 9 into the blank.
            int32_t before[9];
            for (int i = 0; i < 9; ++i) before[i] = previous.board[i] == 9 ? 0 : previous.board[i];
            int changed[9], count = 0;
            for (int i = 0; i < 9; ++i)
                if (before[i] != now.board[i]) changed[count++] = i;
            if (count == 0) {
                if (now.moveCount != previous.moveCount) Fail("the count changed without a move", frame);
            } else {
                if (count != 2) Fail("more than one tile moved", frame);
                int from = now.board[changed[0]] == 0 ? changed[0] : changed[1];
                int to = from == changed[0] ? changed[1] : changed[0];
                if (before[to] != 0 || now.board[to] != before[from] || !Neighbours(from, to))
                    Fail("a tile moved somewhere but into a neighbouring blank", frame);
                if (previous.solved) Fail("a tile moved while solved", frame);
                if (now.moveCount != previous.moveCount + 1) Fail("a move did not count exactly one", frame);
            }
        }
        previous = now;
    }
};

const int kButtons[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game reads media/ from the working directory; the fuzz script runs
    // us from the checkout, but a stray directory must not fail every input.
    if (const char* root = std::getenv("VORLANI_ROOT")) {
        if (chdir(root) != 0) std::perror("chdir");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream in{data, size};
    headless::Reset();
    uint32_t clock = in.Word() | uint32_t(in.Word()) << 16;  // the deal's seed
    headless::SetClock(clock);
    Checker checker;
    bool down[3] = {}, outside[3] = {};
    bool closing = false;
    headless::OnPresent([&] {
        checker.AfterFrame();
        if (closing) return;
        if (in.empty() || checker.frame >= kMaxFrames) {
            closing = true;
            headless::RequestClose();
            return;
        }
        // Input until the next frame end.
        while (!in.empty()) {
            uint8_t op = in.Byte();
            switch (op % 6) {
                case 0: {  // any 16-bit position, read as signed or unsigned
                    uint16_t x = in.Word(), y = in.Word();
                    if (op & 8)
                        headless::MoveMouse(int16_t(x), int16_t(y));
                    else
                        headless::MoveMouse(x, y);
                    break;
                }
                case 1: {  // a button state: bits 0 to 2 left, right, middle
                    uint8_t wanted = in.Byte();
                    bool away = op & 8;
                    for (int b = 0; b < 3; ++b) {
                        bool want = wanted >> b & 1;
                        if (want == down[b]) continue;
                        if (want)
                            (away ? headless::PressButtonOutside : headless::PressButton)(kButtons[b]);
                        else
                            (outside[b] ? headless::ReleaseButtonOutside : headless::ReleaseButton)(kButtons[b]);
                        down[b] = want;
                        outside[b] = away;
                    }
                    break;
                }
                case 2: return;  // the frame ends
                case 3: {        // onto a board cell, where moves happen
                    board_cells::MoveMouseTo((op >> 3) % 9);
                    break;
                }
                case 4: headless::MoveMouse(54 + (op >> 3) * 2, 198 + (op >> 3) % 18); break;  // about NEW
                case 5: {  // a left click on a cell: press, a frame, release
                    board_cells::MoveMouseTo((op >> 3) % 9);
                    if (!down[0]) headless::PressButton(VK_LBUTTON), down[0] = true, outside[0] = false;
                    return;
                }
            }
        }
    });
    headless::OnWait([&] {
        if (!closing) closing = true, headless::RequestClose();
    });
    program_run::Ending ending = program_run::RunProgram();
    headless::OnPresent(nullptr);
    headless::OnWait(nullptr);
    if (ending.blocked) {
        std::fprintf(stderr, "the game waited for input that never comes\n");
        std::abort();
    }
    if (!ending.exited || ending.code != 0) {
        std::fprintf(stderr, "the run ended without ExitProcess(0)\n");
        std::abort();
    }
    if (checker.frame == 0) {
        std::fprintf(stderr, "no frame was drawn (is media/ in the working directory?)\n");
        std::abort();
    }
    if (headless::LiveGdiObjects() != 0) {
        std::fprintf(stderr, "%zu GDI objects outlived the run\n", headless::LiveGdiObjects());
        std::abort();
    }
    headless::Reset();
    return 0;
}
