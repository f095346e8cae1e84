// Presses at the edges: the first and last pixel of every board cell, the
// rows between the board and NEW, and every set of mouse buttons held at
// once. Each press goes through a frame's click handling, in the frame's
// order: the NEW button first, then the tile move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/moves.h"
#include "game/newbutton.h"
#include "game/state.h"
#include "harness/board_cells.h"
#include "headless.h"
#include "shell/input.h"
#include "shell/main.h"

namespace {

class Edges : public ::testing::Test {
  protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { headless::Reset(); }

    void Fresh() {
        headless::Reset();
        ResetProgram();
        PrepareBoard();
        rngSeed = 4242;
    }
    // Tiles 1 to 8 in order around a blank at `blank`.
    void BoardWithBlankAt(int blank) {
        int v = 1;
        for (int i = 0; i < 9; ++i) gameState.board[i] = i == blank ? 0 : v++;
    }

    // What a frame makes of an unused press at (x, y): "NEW" when the button
    // deals, "cell N" when the tile of cell N slides into the blank, "-" when
    // nothing changes.
    std::string PressAt(int x, int y) {
        gameState.clickLock = 0;
        gameState.moveCount = 37;
        inputState.mouseX = x;
        inputState.mouseY = y;
        std::vector<int32_t> before(gameState.board, gameState.board + 26);
        size_t sounds = headless::Sounds().size();
        HandleNewButton();
        TryMoveTile();
        if (gameState.moveCount == 0) return "NEW";
        std::vector<int32_t> after(gameState.board, gameState.board + 26);
        if (gameState.moveCount == 37 && after == before && headless::Sounds().size() == sounds) return "-";
        for (int cell = 0; cell < 9; ++cell)
            if (after[cell] == 0 && before[cell] != 0) return "cell " + std::to_string(cell);
        return "a change that is no move";
    }
};

// The cells beside each cell in its row or column:
//   0 1 2
//   3 4 5
//   6 7 8
const std::vector<int> kBeside[9] = {{1, 3},    {0, 2, 4}, {1, 5},    {0, 4, 6}, {1, 3, 5, 7},
                                     {2, 4, 8}, {3, 7},    {4, 6, 8}, {5, 7}};

// One pixel along an axis: the board's column or row it lies in (-1 past the
// board) and whether it lies within the NEW button's span on that axis.
struct Pixel {
    int at;
    int cell;
    bool inNew;
};
// The first and last pixel of every column, x 191 and just past it, and the
// edges of NEW (x 54 to 125).
const Pixel kColumns[] = {{0, 0, false},   {53, 0, false},  {54, 0, true},    {63, 0, true},
                          {64, 1, true},   {125, 1, true},  {126, 1, false},  {127, 1, false},
                          {128, 2, false}, {191, 2, false}, {192, -1, false}, {255, -1, false}};
// The first and last pixel of every row, y 191 and just past it, the strip
// between the board and NEW (y 192 to 197) and NEW's own rows (198 to 215).
const Pixel kRows[] = {{0, 0, false},   {63, 0, false},   {64, 1, false},   {127, 1, false},  {128, 2, false},
                       {191, 2, false}, {192, -1, false}, {193, -1, false}, {197, -1, false}, {198, -1, true},
                       {215, -1, true}, {216, -1, false}, {242, -1, false}, {255, -1, false}, {256, -1, false}};

// Every pixel of the two tables against every blank: a press on a board
// cell slides that cell's tile when the blank lies beside it, a press on NEW
// deals, and anything else does nothing.
TEST_F(Edges, APressActsOnTheCellOrButtonUnderItsPixel) {
    headless::PressButton(VK_LBUTTON);
    for (const Pixel& column : kColumns) {
        for (const Pixel& row : kRows) {
            std::string expected, got;
            for (int blank = 0; blank < 9; ++blank) {
                std::string outcome = "-";
                if (column.inNew && row.inNew) {
                    outcome = "NEW";
                } else if (column.cell >= 0 && row.cell >= 0) {
                    int pressed = row.cell * 3 + column.cell;
                    if (std::count(kBeside[blank].begin(), kBeside[blank].end(), pressed) == 1)
                        outcome = "cell " + std::to_string(pressed);
                }
                BoardWithBlankAt(blank);
                expected += " | blank " + std::to_string(blank) + ": " + outcome;
                got += " | blank " + std::to_string(blank) + ": " + PressAt(column.at, row.at);
            }
            EXPECT_EQ(got, expected) << "press at " << column.at << "," << row.at;
        }
    }
}

// The poll answers for the first button found down, asking left, right and
// middle in that order; only its answer 1 moves a tile or fires NEW.
TEST_F(Edges, EveryCombinationOfButtonsHeld) {
    struct Case {
        bool left, right, middle;
        int32_t poll;
        bool acts;
    } cases[] = {
        {false, false, false, 0, false}, {true, false, false, 1, true}, {false, true, false, 2, false},
        {false, false, true, 4, false},  {true, true, false, 1, true},  {true, false, true, 1, true},
        {false, true, true, 2, false},   {true, true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "left " << c.left << ", right " << c.right << ", middle " << c.middle);
        Fresh();
        if (c.left) headless::PressButton(VK_LBUTTON);
        if (c.right) headless::PressButton(VK_RBUTTON);
        if (c.middle) headless::PressButton(VK_MBUTTON);
        EXPECT_EQ(PollMouseButtons(), c.poll);
        EXPECT_EQ(PollMouseButtons(), c.poll) << "held: the same answer again";
        BoardWithBlankAt(4);
        board_cells::Point tile = board_cells::Centre(1);
        EXPECT_EQ(PressAt(tile.x, tile.y), c.acts ? "cell 1" : "-");
        EXPECT_EQ(PressAt(90, 205), c.acts ? "NEW" : "-");
    }
}

}  // namespace
