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
                board_cells::MoveMouseTo(4);  // tile 6, left of the blank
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

// A press acts in its own frame: that frame shows the count the press made
// with the board as it was, and the next frame shows the new board.
TEST_F(Frames, APressShowsItsCountAtOnceAndItsBoardOneFrameLater) {
    const std::vector<int> dealt{4, 3, 1, 5, 6, 0, 8, 7, 2};
    struct Case {
        const char* name;
        int32_t countBefore;
        int x, y;
        const char* counter;
        std::vector<int> next;
    } cases[] = {
        {"tile 6 slides right into the blank", 0, 96, 96, "MOVES 1", {4, 3, 1, 5, 0, 6, 8, 7, 2}},
        {"NEW deals the seed's second game", 37, 90, 205, "MOVES 0", {1, 7, 4, 2, 3, 5, 8, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> boards;
        std::vector<std::string> counters;
        RunGame(kSeed, [&](int frame) {
            boards.push_back(ReadBoard(headless::Screen(), picture));
            std::vector<std::string> texts = FrameTexts();
            counters.push_back(texts.empty() ? "" : texts.back());
            if (frame == 1) {
                gameState.moveCount = c.countBefore;
                headless::MoveMouse(c.x, c.y);
                headless::PressButton(VK_LBUTTON);
            }
            if (frame == 3) headless::RequestClose();
        });
        ASSERT_EQ(boards.size(), 3u);
        EXPECT_EQ(boards[0], dealt);
        EXPECT_EQ(counters[0], "MOVES 0");
        EXPECT_EQ(boards[1], dealt) << "the press's own frame still shows the old board";
        EXPECT_EQ(counters[1], c.counter) << "but already the new count";
        EXPECT_EQ(boards[2], c.next);
        EXPECT_EQ(counters[2], c.counter);
    }
}

// The move that puts the tiles in order is found solved in its own frame: the
// click and the win sound start in that frame, once, and nothing moves after.
TEST_F(Frames, TheWinningMoveWinsInItsOwnFrame) {
    constexpr uint32_t kOneMoveFromSolved = 188244;  // deals 1 2 3 / 4 5 6 / 7 9 8
    struct Seen {
        int32_t moves, solved;
        std::vector<std::string> sounds;
    };
    std::vector<Seen> seen;
    std::vector<int> shownAfter;
    RunGame(kOneMoveFromSolved, [&](int frame) {
        Seen s{gameState.moveCount, gameState.solved, {}};
        for (const headless::SoundCall& sound : headless::Sounds()) s.sounds.push_back(sound.name);
        seen.push_back(s);
        if (frame == 1) {
            board_cells::MoveMouseTo(8);  // tile 8, right of the blank
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 3) {
            shownAfter = ReadBoard(headless::Screen(), picture);
            headless::ReleaseButton(VK_LBUTTON);
        }
        if (frame == 5) {
            board_cells::MoveMouseTo(7);  // tile 8 again, beside the blank
            headless::PressButton(VK_LBUTTON);
        }
        if (frame == 8) headless::RequestClose();
    });
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].solved, 0);
    EXPECT_TRUE(seen[0].sounds.empty());
    EXPECT_EQ(seen[1].moves, 1) << "the move's frame";
    EXPECT_EQ(seen[1].solved, 1) << "is solved before the next frame";
    EXPECT_EQ(seen[1].sounds, (std::vector<std::string>{"media/clic.wav", "media/won.wav"}));
    EXPECT_EQ(shownAfter, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(seen.back().moves, 1) << "a solved board takes no more moves";
    EXPECT_EQ(seen.back().sounds, seen[1].sounds) << "the win sound plays once";
    EXPECT_EQ(headless::Sounds().at(1).flags, static_cast<uint32_t>(SND_ASYNC));
}

TEST_F(Frames, ADealAlreadyInOrderIsSolvedOnItsFirstFrame) {
    constexpr uint32_t kDealsInOrder = 836873;  // deals 1 2 3 / 4 5 6 / 7 8 9
    int32_t solvedAtFirst = -1;
    std::vector<int> firstBoard;
    size_t soundsAtFirst = 0;
    RunGame(kDealsInOrder, [&](int frame) {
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
