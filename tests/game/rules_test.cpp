// The puzzle's pure rules: generator, deal and solved check. Built into both
// programs, so they run natively and, built for Windows, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/solved.h"
#include "game/state.h"
#include "shell/input.h"

namespace {

class Rules : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGameState();
        PrepareBoard();
    }
    void SetBoard(std::vector<int32_t> cells) {
        for (int i = 0; i < 9; ++i) gameState.board[i] = cells[i];
    }
};

TEST_F(Rules, GeneratorVectors) {
    struct Case {
        uint32_t seed;
        int32_t lo, hi;
        int32_t value;
        uint32_t seedAfter;
    } cases[] = {
        {12345, 1, 9, 4, 1655067934u},
        {1655067934u, 1, 9, 3, 1242767767u},  // the draw after it
        {0, 1, 9, 1, 1u},
        {0xFFFFFFFFu, 1, 9, 9, 4160191484u},  // near the top: the highest value
        {777, 5, 5, 5, 1641591598u},          // a range of one
    };
    for (const Case& c : cases) {
        rngSeed = c.seed;
        EXPECT_EQ(Rnd(c.lo, c.hi), c.value) << "seed " << c.seed;
        EXPECT_EQ(rngSeed, c.seedAfter) << "seed " << c.seed;
    }
}

TEST_F(Rules, GeneratorCoversTheRangeAndNoMore) {
    rngSeed = 1;
    std::vector<int> seen(10, 0);
    for (int i = 0; i < 10000; ++i) {
        int32_t v = Rnd(1, 9);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 9);
        ++seen[v];
    }
    for (int v = 1; v <= 9; ++v) EXPECT_GT(seen[v], 900) << v;
}

TEST_F(Rules, DealFromSeed12345) {
    // The draws 4 3 1 5 6 4 4 1 1 9 9 3 3 8 5 4 8 8 7 8 2: 21 of them.
    rngSeed = 12345;
    NewGame();
    const int32_t expected[9] = {4, 3, 1, 5, 6, 9, 8, 7, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(gameState.board[i], expected[i]) << "cell " << i;
    EXPECT_EQ(rngSeed, 819211338u) << "the generator's state after those 21 draws";
}

TEST_F(Rules, DealInvariants) {
    gameState.moveCount = 37;
    gameState.clickLock = 1;
    gameState.solved = 1;
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x80000000u, 987654321u}) {
        for (int i = 0; i < 10; ++i) gameState.pool[i] = 0;
        rngSeed = seed;
        NewGame();
        EXPECT_EQ(gameState.poolCount, 9);
        EXPECT_EQ(gameState.pool[9], 0);
        std::vector<int32_t> cells(gameState.board, gameState.board + 9);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(gameState.pool[i], cells[i]);
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(cells, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "seed " << seed;
        for (int i = 9; i < 26; ++i) EXPECT_EQ(gameState.board[i], OUTSIDE);
    }
    EXPECT_EQ(gameState.moveCount, 37);
    EXPECT_EQ(gameState.clickLock, 1);
    EXPECT_EQ(gameState.solved, 1);
}

TEST_F(Rules, SolvedOnlyForTheOrderWithTheBlankLast) {
    struct Case {
        std::vector<int32_t> board;
        int32_t solved;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 0}, 1}, {{1, 2, 3, 4, 5, 6, 7, 0, 8}, 0},  // the blank one cell early
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},                                    // a fresh deal's 9 is never the blank
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0}, {{2, 1, 3, 4, 5, 6, 7, 8, 0}, 0},
    };
    for (const Case& c : cases) {
        gameState.solved = 0;
        SetBoard(c.board);
        CheckSolved();
        EXPECT_EQ(gameState.solved, c.solved) << ::testing::PrintToString(c.board);
    }
}

TEST_F(Rules, SolvedStaysAndLeavesTheRestAlone) {
    SetBoard({1, 2, 3, 4, 5, 6, 7, 8, 0});
    gameState.moveCount = 12;
    CheckSolved();
    ASSERT_EQ(gameState.solved, 1);
    SetBoard({8, 7, 6, 5, 4, 3, 2, 1, 0});
    CheckSolved();
    EXPECT_EQ(gameState.solved, 1) << "once solved, the check does nothing whatever the board holds";
    EXPECT_EQ(gameState.moveCount, 12);
    EXPECT_EQ(gameState.clickLock, 0);
}

TEST(Words, PositionWordsSplitIntoUnsignedHalves) {
    struct Case {
        uint32_t word;
        int32_t low, high;
    } cases[] = {{0x00C80036u, 54, 200},
                 {0u, 0, 0},
                 {0xFFFFFFFFu, 65535, 65535},
                 {0x80000000u, 0, 32768},
                 {0x0000FFFFu, 65535, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LOWORD(c.word), c.low) << std::hex << c.word;
        EXPECT_EQ(HIWORD(c.word), c.high) << std::hex << c.word;
    }
}

}  // namespace
