// Tile moves on the headless host: the button state comes from the host, the
// position from InputState, the click sound from the host's sound log.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/moves.h"
#include "game/state.h"
#include "harness/board_cells.h"
#include "headless.h"
#include "shell/input.h"
#include "shell/main.h"

namespace {

class Moves : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::Reset();
        ResetProgram();
        PrepareBoard();
    }
    void TearDown() override { headless::Reset(); }

    // Tiles 1 to 8 in order around a blank at `blank`.
    void BoardWithBlankAt(int blank) {
        int v = 1;
        for (int i = 0; i < 9; ++i) gameState.board[i] = i == blank ? 0 : v++;
    }
    void PointAt(int x, int y) {
        inputState.mouseX = x;
        inputState.mouseY = y;
    }
    void PointAtCell(int cell) {
        board_cells::Point centre = board_cells::Centre(cell);
        PointAt(centre.x, centre.y);
    }
    std::vector<int32_t> Board() const { return std::vector<int32_t>(gameState.board, gameState.board + 26); }
    size_t Clicks() const { return headless::Sounds().size(); }
};

// The cells beside each cell in its row or column:
//   0 1 2
//   3 4 5
//   6 7 8
const std::vector<int> kBeside[9] = {{1, 3},    {0, 2, 4}, {1, 5},    {0, 4, 6}, {1, 3, 5, 7},
                                     {2, 4, 8}, {3, 7},    {4, 6, 8}, {5, 7}};

// Every blank position against every pressed cell: the move happens exactly
// when the pressed cell lies beside the blank. This covers all four
// directions, the ends of rows (no wrap into the next or previous row) and
// the top and bottom rows.
TEST_F(Moves, EveryBlankAgainstEveryPressedCell) {
    headless::PressButton(VK_LBUTTON);
    for (int blank = 0; blank < 9; ++blank) {
        for (int pressed = 0; pressed < 9; ++pressed) {
            BoardWithBlankAt(blank);
            gameState.clickLock = 0;
            gameState.moveCount = 0;
            headless::ClearSounds();
            std::vector<int32_t> before = Board();
            PointAtCell(pressed);
            TryMoveTile();
            SCOPED_TRACE(::testing::Message() << "blank " << blank << ", pressed " << pressed);
            if (std::count(kBeside[blank].begin(), kBeside[blank].end(), pressed) == 1) {
                std::vector<int32_t> after = before;
                after[blank] = before[pressed];
                after[pressed] = 0;
                EXPECT_EQ(Board(), after);
                EXPECT_EQ(gameState.moveCount, 1);
                EXPECT_EQ(gameState.clickLock, 1);
                ASSERT_EQ(Clicks(), 1u);
                EXPECT_EQ(headless::Sounds()[0].name, "media/clic.wav");
                EXPECT_EQ(headless::Sounds()[0].flags, static_cast<uint32_t>(SND_ASYNC));
            } else {
                EXPECT_EQ(Board(), before);
                EXPECT_EQ(gameState.moveCount, 0);
                EXPECT_EQ(gameState.clickLock, 0);
                EXPECT_EQ(Clicks(), 0u);
            }
        }
    }
}

// Presses off the board, below it and right of it (a client area may be wider
// than the board), never move anything nor touch the cells outside the board.
TEST_F(Moves, PressesOffTheBoardMoveNothing) {
    headless::PressButton(VK_LBUTTON);
    struct Point {
        int x, y;
    } points[] = {{0, 192},   {100, 193}, {191, 255}, {191, 65535}, {192, 0},   {192, 64},      {192, 128},
                  {200, 100}, {255, 191}, {256, 0},   {1000, 50},   {65535, 0}, {65535, 65535}, {0, 65535}};
    for (int blank = 0; blank < 9; ++blank) {
        for (Point p : points) {
            BoardWithBlankAt(blank);
            std::vector<int32_t> before = Board();
            PointAt(p.x, p.y);
            TryMoveTile();
            EXPECT_EQ(Board(), before) << p.x << "," << p.y << " blank " << blank;
            EXPECT_EQ(gameState.clickLock, 0);
        }
    }
    EXPECT_EQ(gameState.moveCount, 0);
    EXPECT_EQ(Clicks(), 0u);
}

TEST_F(Moves, OnlyTheLeftButtonMoves) {
    BoardWithBlankAt(4);
    PointAtCell(1);
    for (int button : {VK_RBUTTON, VK_MBUTTON}) {
        headless::PressButton(button);
        TryMoveTile();
        headless::ReleaseButton(button);
        EXPECT_EQ(gameState.moveCount, 0) << button;
    }
    headless::PressButton(VK_RBUTTON);
    headless::PressButton(VK_LBUTTON);
    TryMoveTile();
    EXPECT_EQ(gameState.moveCount, 1) << "left and right together count as left";
}

TEST_F(Moves, TheLockHoldsUntilReleasedAndAFailedPressKeepsTrying) {
    BoardWithBlankAt(4);
    headless::PressButton(VK_LBUTTON);

    PointAtCell(0);  // not beside the blank: nothing, and the press stays unused
    TryMoveTile();
    EXPECT_EQ(gameState.clickLock, 0);
    PointAtCell(1);  // slid onto a movable tile while held: it moves, once
    TryMoveTile();
    EXPECT_EQ(gameState.board[4], 2);
    EXPECT_EQ(gameState.moveCount, 1);

    for (int cell : {1, 3, 5, 7, 0}) {  // held on: nothing else moves
        PointAtCell(cell);
        TryMoveTile();
    }
    EXPECT_EQ(gameState.moveCount, 1);
    EXPECT_EQ(Clicks(), 1u);

    gameState.clickLock = 0;  // what the main loop does once no button is down
    PointAtCell(4);
    TryMoveTile();
    EXPECT_EQ(gameState.moveCount, 2);
}

TEST_F(Moves, NothingMovesWhileSolved) {
    BoardWithBlankAt(8);
    gameState.solved = 1;
    headless::PressButton(VK_LBUTTON);
    PointAtCell(7);
    std::vector<int32_t> before = Board();
    TryMoveTile();
    EXPECT_EQ(Board(), before);
    EXPECT_EQ(gameState.moveCount, 0);
    EXPECT_EQ(Clicks(), 0u);
}

TEST_F(Moves, AQuickClickBetweenPollsStillCounts) {
    BoardWithBlankAt(4);
    PointAtCell(3);
    headless::PressButton(VK_LBUTTON);
    headless::ReleaseButton(VK_LBUTTON);  // pressed and released since the last query
    TryMoveTile();
    EXPECT_EQ(gameState.moveCount, 1);
}

}  // namespace
