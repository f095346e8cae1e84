// The NEW button on the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/newbutton.h"
#include "game/solved.h"
#include "game/state.h"
#include "headless.h"
#include "shell/input.h"
#include "shell/main.h"

namespace {

class NewButton : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::Reset();
        ResetProgram();
        PrepareBoard();
        rngSeed = 4242;
        NewGame();
        gameState.moveCount = 37;
    }
    void TearDown() override { headless::Reset(); }
    bool Fires(int x, int y) {
        gameState.moveCount = 37;
        gameState.clickLock = 0;
        inputState.mouseX = x;
        inputState.mouseY = y;
        HandleNewButton();
        return gameState.moveCount == 0;
    }
};

TEST_F(NewButton, HotRegionEdges) {
    headless::PressButton(VK_LBUTTON);
    struct Case {
        int x, y;
        bool fires;
    } cases[] = {
        {54, 198, true},  {125, 215, true},    {62, 205, true},    {125, 198, true}, {54, 215, true},
        {53, 198, false}, {126, 198, false},   {54, 197, false},   {54, 216, false}, {0, 0, false},
        {90, 100, false}, {65535, 205, false}, {90, 65535, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Fires(c.x, c.y), c.fires) << c.x << "," << c.y;
}

TEST_F(NewButton, OnlyAnUnusedLeftPressFires) {
    for (int button : {VK_RBUTTON, VK_MBUTTON}) {
        headless::PressButton(button);
        EXPECT_FALSE(Fires(90, 205)) << button;
        headless::ReleaseButton(button);
    }
    headless::PressButton(VK_LBUTTON);
    gameState.clickLock = 1;
    inputState.mouseX = 90;
    inputState.mouseY = 205;
    HandleNewButton();
    EXPECT_EQ(gameState.moveCount, 37) << "a used press never fires";
}

TEST_F(NewButton, FiringResetsAndDealsOnceAPress) {
    gameState.solved = 1;
    headless::PressButton(VK_LBUTTON);
    ASSERT_TRUE(Fires(90, 205));
    EXPECT_EQ(gameState.solved, 0);
    EXPECT_EQ(gameState.clickLock, 1);
    EXPECT_EQ(gameState.pool[9], 0);
    std::vector<int32_t> deal(gameState.board, gameState.board + 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(gameState.pool[i], deal[i]);
    std::vector<int32_t> sorted = deal;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "the 9 stays until the board is drawn";
    for (int i = 9; i < 26; ++i) EXPECT_EQ(gameState.board[i], OUTSIDE);

    // Held in the region: the lock stops a second deal.
    gameState.moveCount = 5;
    HandleNewButton();
    EXPECT_EQ(gameState.moveCount, 5);
    EXPECT_EQ(std::vector<int32_t>(gameState.board, gameState.board + 9), deal);
}

TEST_F(NewButton, APressDraggedIntoTheRegionFires) {
    headless::PressButton(VK_LBUTTON);
    inputState.mouseX = 20;
    inputState.mouseY = 230;  // pressed beside the region: nothing
    HandleNewButton();
    EXPECT_EQ(gameState.moveCount, 37);
    inputState.mouseX = 60;
    inputState.mouseY = 200;  // dragged in while held
    HandleNewButton();
    EXPECT_EQ(gameState.moveCount, 0);
}

TEST_F(NewButton, RepeatedDealsAlwaysFinish) {
    // Without the pool cleared first, the second deal would never end.
    headless::PressButton(VK_LBUTTON);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(Fires(100, 210));
        ASSERT_EQ(gameState.poolCount, 9);
    }
}

}  // namespace
