// Whole frames on the headless host: what each frame shows and the order in
// which a frame advances the game.
#include "game_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/board.h"

namespace {

using namespace game_test;

// The clock at start-up seeds the deal: 12345 deals 4 3 1 / 5 6 9 / 8 7 2,
// so the blank is cell 5 with tiles 1 (above), 6 (left) and 2 (below) beside it.
constexpr uint32_t kSeed = 12345;

class Frames : public ::testing::Test {
  protected:
    void TearDown() override { headless::Reset(); }
    TilePicture picture;
};

TEST_F(Frames, TheFirstFrame) {
    host::Pixels first;
    int32_t countAtFirstFrame = -1;
    COLORREF lineEnd = 0;
    std::vector<std::string> texts;
    RunResult run = RunGame(kSeed, [&](int frame) {
        if (frame == 1) {
            first = headless::Screen();
            texts = FrameTexts();
            countAtFirstFrame = gameState.moveCount;
            lineEnd = GetPixel(backBuffer.dc, 192, 193);  // past the client's right edge
            headless::RequestClose();
        }
    });
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(first.width, 192);
    ASSERT_EQ(first.height, 243);
    EXPECT_EQ(countAtFirstFrame, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"NEW", "MOVES 0"}));

    EXPECT_EQ(ReadBoard(first, picture), (std::vector<int>{4, 3, 1, 5, 6, 0, 8, 7, 2}));
    // Tiles are copied exactly, corners included.
    EXPECT_EQ(ScreenAt(first, 0, 0), picture.At(3 * 64, 0));
    EXPECT_EQ(ScreenAt(first, 191, 191), picture.At(64 + 63, 63));

    for (int x = 1; x < 192; ++x) {
        EXPECT_EQ(ScreenAt(first, x, 192), kBlue) << "row 192 is left as the fill made it, x " << x;
        EXPECT_EQ(ScreenAt(first, x, 193), kGreen) << "the separator, x " << x;
    }
    EXPECT_EQ(ScreenAt(first, 0, 192), kBlack) << "the outline's left column";
    EXPECT_EQ(ScreenAt(first, 0, 193), kGreen) << "the line starts at x 0";
    EXPECT_EQ(lineEnd, RGB(0, 255, 0)) << "the line's last pixel, x 192, lies in the buffer beyond the client";
    for (int y = 194; y < 243; ++y) EXPECT_EQ(ScreenAt(first, 0, y), kBlack) << y;

    // The label and the counter in their colours, inside their own rows.
    auto count = [&](uint32_t colour, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += ScreenAt(first, x, y) == colour;
        return n;
    };
    EXPECT_GT(count(kLabel, 62, 198, 191, 216), 20) << "the NEW label";
    EXPECT_EQ(count(kLabel, 1, 194, 61, 242), 0) << "nothing of the label left of its origin";
    EXPECT_GT(count(kGreen, 16, 218, 191, 242), 20) << "the counter line";
    EXPECT_EQ(count(kGreen, 1, 194, 15, 242), 0) << "nothing of the counter left of its origin";
    EXPECT_EQ(ScreenAt(first, 100, 240), kBlue);
}

// The texts of the frame in which a move is made from `before`: the label,
// then the counter line with the count the move raised, which runs on like a
// 32-bit register.
TEST_F(Frames, TheCounterLineOfAMovesFrame) {
    struct Case {
        int32_t before;
        const char* counter;
    } cases[] = {
        {-1, "MOVES 0"},
        {0, "MOVES 1"},
        {8, "MOVES 9"},
        {9, "MOVES 10"},
        {122, "MOVES 123"},
        {2147483646, "MOVES 2147483647"},
        {2147483647, "MOVES -2147483648"},
        {-8, "MOVES -7"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        RunGame(kSeed, [&](int frame) {
            if (frame == 1) {
                gameState.moveCount = c.before;
                PointAtCell(4);  // tile 6, left of the blank
                headless::PressButton(VK_LBUTTON);
            }
            if (frame == 2) {
                texts = FrameTexts();
                headless::RequestClose();
            }
        });
        EXPECT_EQ(texts, (std::vector<std::string>{"NEW", c.counter})) << "from " << c.before;
    }
}

TEST_F(Frames, AMoveShowsTheNewCountWithTheOldBoardThenTheMovedTile) {
    std::vector<std::vector<int>> boards;
    std::vector<int32_t> counts;
    RunGame(kSeed, [&](int frame) {
        boards.push_back(ReadBoard(headless::Screen(), picture));
        counts.push_back(gameState.moveCount);
        if (frame == 1) {
            PointAtCell(4);  // tile 6, left of the blank
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 4) headless::RequestClose();
    });
    ASSERT_GE(boards.size(), 3u);
    const std::vector<int> dealt{4, 3, 1, 5, 6, 0, 8, 7, 2};
    const std::vector<int> moved{4, 3, 1, 5, 0, 6, 8, 7, 2};
    EXPECT_EQ(boards[0], dealt);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(boards[1], dealt) << "the frame of the move still shows the old board";
    EXPECT_EQ(counts[1], 1) << "but the new count";
    EXPECT_EQ(boards[2], moved);
    EXPECT_EQ(counts[2], 1);
}

TEST_F(Frames, TheNewButtonsFrameShowsZeroWithTheOldBoard) {
    std::vector<std::vector<int>> boards;
    std::vector<int32_t> counts;
    std::vector<int32_t> cell8;
    RunGame(kSeed, [&](int frame) {
        boards.push_back(ReadBoard(headless::Screen(), picture));
        counts.push_back(gameState.moveCount);
        if (frame == 1) gameState.moveCount = 37;
        if (frame == 2) {
            headless::MoveMouse(90, 205);
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 5) headless::RequestClose();
    });
    ASSERT_GE(boards.size(), 4u);
    const std::vector<int> dealt{4, 3, 1, 5, 6, 0, 8, 7, 2};
    EXPECT_EQ(counts[1], 37);
    EXPECT_EQ(boards[2], dealt) << "the frame in which NEW deals shows the old game";
    EXPECT_EQ(counts[2], 0);
    EXPECT_NE(boards[3], dealt) << "the next frame shows the new deal";
    std::vector<int> sorted = boards[3];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// A seed whose first deal comes out as 1 to 9 in order.
uint32_t SeedDealingInOrder() {
    for (uint32_t seed = 0;; ++seed) {
        uint32_t s = seed;
        int next = 1;
        bool seen[10] = {};
        int found = 0;
        while (found < 9) {
            s = s * 134775813u + 1u;
            int v = 1 + static_cast<int>((9ull * s) >> 32);
            if (seen[v]) continue;
            seen[v] = true;
            ++found;
            if (v != next++) break;
        }
        if (found == 9 && next == 10) return seed;
    }
}

TEST_F(Frames, ADealAlreadyInOrderIsSolvedOnItsFirstFrame) {
    uint32_t seed = SeedDealingInOrder();
    int32_t solvedAtFirst = -1;
    std::vector<int> firstBoard;
    size_t soundsAtFirst = 0;
    RunGame(seed, [&](int frame) {
        if (frame == 1) {
            solvedAtFirst = gameState.solved;
            soundsAtFirst = headless::Sounds().size();
            firstBoard = ReadBoard(headless::Screen(), picture);
        }
        if (frame == 3) headless::RequestClose();
    });
    EXPECT_EQ(firstBoard, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(solvedAtFirst, 1);
    EXPECT_EQ(soundsAtFirst, 1u);
    ASSERT_EQ(headless::Sounds().size(), 1u) << "the win sound plays once";
    EXPECT_EQ(headless::Sounds()[0].name, "media/won.wav");
}

TEST_F(Frames, DrawBoardTurnsTheNineIntoTheBlankWithoutDrawingIt) {
    std::vector<int> shown;
    int32_t cell0After = -1;
    RunGame(kSeed, [&](int frame) {
        if (frame == 1) {
            int32_t fresh[9] = {9, 1, 2, 3, 4, 5, 6, 7, 8};
            std::copy(fresh, fresh + 9, gameState.board);
            FillSolid(0xff0000);
            DrawBoard();
            cell0After = gameState.board[0];
            DrawBoard();  // a second run finds no 9 and draws the same
            Present();
        }
        if (frame == 2) {
            shown = ReadBoard(headless::Screen(), picture);
            headless::RequestClose();
        }
    });
    EXPECT_EQ(cell0After, 0);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Frames, LiveDrawingObjectsStayConstantOver10000Frames) {
    size_t atFirst = 0, atLast = 0;
    RunGame(kSeed, [&](int frame) {
        if (frame == 1) atFirst = headless::LiveGdiObjects();
        if (frame % 500 == 0) {  // some moves and deals on the way
            headless::MoveMouse(frame % 1000 ? 90 : 150, frame % 1000 ? 205 : 100);
            headless::PressButton(VK_LBUTTON);
        }
        if (frame % 500 == 3) headless::ReleaseButton(VK_LBUTTON);
        if (frame == 10000) {
            atLast = headless::LiveGdiObjects();
            headless::RequestClose();
        }
    });
    EXPECT_GT(atFirst, 0u);
    EXPECT_EQ(atLast, atFirst);
}

}  // namespace
