// The game's drawing layer on whatever the platform gives: the back buffer,
// lines, the tile sheet and text. Built into both programs, so the same cases
// run against platform/ and, under Wine, against the real API. A memory
// surface stands in for the window's DC.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "draw/backbuffer.h"
#include "draw/line.h"
#include "draw/text.h"
#include "draw/tilesheet.h"
#include "shell/handles.h"
#include "shell/main.h"
#include "support.h"

namespace {

using testing_support::Canvas;

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kLabel = 0xfeff74;

// The drawing layer's records as the program starts with them, made
// compatible with the screen instead of a window.
class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgram();
        windowDC = GetDC(nullptr);
    }
    void TearDown() override {
        ReleaseTileSheet();
        ReleaseDrawing();
        ReleaseDC(nullptr, windowDC);
        windowDC = nullptr;
    }
};

TEST_F(Drawing, FillSolidLeavesABlackOutlineAroundTheColour) {
    HDC dc = CreateBackBuffer(198, 268);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc, backBuffer.dc);
    FillSolid(0x00FF0000);
    EXPECT_EQ(GetPixel(dc, 1, 1), kBlue);
    EXPECT_EQ(GetPixel(dc, 196, 266), kBlue);
    EXPECT_EQ(GetPixel(dc, 100, 130), kBlue);
    for (auto [x, y] : {std::pair{0, 5}, {5, 0}, {197, 5}, {5, 267}, {0, 0}, {197, 267}})
        EXPECT_EQ(GetPixel(dc, x, y), kBlack) << x << "," << y;
    EXPECT_EQ(GetPixel(dc, 198, 5), CLR_INVALID) << "the buffer ends at 197";
}

TEST_F(Drawing, PresentCopiesTheWholeBufferToTheTarget) {
    Canvas window(192, 243);
    window.Fill(RGB(9, 9, 9));
    CreateBackBuffer(198, 268);
    HDC screen = windowDC;
    windowDC = window.dc;
    FillSolid(0x00FF0000);
    Present();
    windowDC = screen;
    EXPECT_EQ(window.At(0, 0), kBlack);
    EXPECT_EQ(window.At(1, 1), kBlue);
    EXPECT_EQ(window.At(191, 242), kBlue) << "what lies past the target is clipped";
}

// The pixels a line sets, in the order given, and no others.
TEST_F(Drawing, LinesSetExactlyTheMidpointPixels) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {0, 0, 0, 0, {{0, 0}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
        {2, 4, 2, 0, {{2, 4}, {2, 3}, {2, 2}, {2, 1}, {2, 0}}},
    };
    Canvas canvas(8, 8);
    for (const Case& c : cases) {
        canvas.Fill(kBlack);
        DrawLine(canvas.dc, c.x1 + 1, c.y1 + 1, c.x2 + 1, c.y2 + 1, kGreen);  // off the edge by one
        std::set<std::pair<int, int>> expected;
        for (auto [x, y] : c.pixels) expected.insert({x + 1, y + 1});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(canvas.At(x, y), expected.count({x, y}) ? kGreen : kBlack)
                    << "line " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " at " << x << "," << y;
    }
}

TEST_F(Drawing, TheSeparatorLineCoversRow193FromXZeroTo192) {
    CreateBackBuffer(198, 268);
    FillSolid(0x00FF0000);
    DrawLine(backBuffer.dc, 0, 193, 192, 193, 0x0000FF00);
    for (int x = 0; x <= 192; ++x) EXPECT_EQ(GetPixel(backBuffer.dc, x, 193), kGreen) << x;
    EXPECT_EQ(GetPixel(backBuffer.dc, 193, 193), kBlue);
    EXPECT_EQ(GetPixel(backBuffer.dc, 50, 192), kBlue);
    EXPECT_EQ(GetPixel(backBuffer.dc, 50, 194), kBlue);
    DrawLine(backBuffer.dc, -5, 300, 250, 300, kGreen);  // wholly outside: harmless
}

TEST_F(Drawing, TilesAreTheirSquaresOfThePicture) {
    int width = 0, height = 0;
    std::vector<COLORREF> picture;
    ASSERT_TRUE(testing_support::ReadBmp24("media/number.bmp", &width, &height, &picture));
    ASSERT_GE(width, 512);
    LoadTileSheet("media/number.bmp");
    ASSERT_NE(tileSheet.dc, nullptr);
    Canvas target(192, 192);
    target.Fill(kBlue);
    DrawTile(target.dc, 0, 0, 0);
    DrawTile(target.dc, 128, 128, 7);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            wrong += target.At(x, y) != picture[static_cast<size_t>(y) * width + x];
            wrong += target.At(128 + x, 128 + y) != picture[static_cast<size_t>(y) * width + 448 + x];
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(target.At(64, 64), kBlue) << "nothing between the two tiles";
    EXPECT_EQ(target.At(127, 127), kBlue);
}

class Text : public Drawing {
  protected:
    void SetUp() override {
        Drawing::SetUp();
        CreateBackBuffer(198, 268);
        SetTextFont(backBuffer.dc, 16, 16, 0, "roman");
    }
    void Paint(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old = SelectObject(backBuffer.dc, brush);
        HGDIOBJ oldPen = SelectObject(backBuffer.dc, GetStockObject(WHITE_PEN));
        Rectangle(backBuffer.dc, -1, -1, 199, 269);
        SelectObject(backBuffer.dc, oldPen);
        SelectObject(backBuffer.dc, old);
        DeleteObject(brush);
    }
    std::vector<COLORREF> Region(int x0, int y0, int x1, int y1) const {
        std::vector<COLORREF> pixels;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) pixels.push_back(GetPixel(backBuffer.dc, x, y));
        return pixels;
    }
    int RightmostInk(COLORREF background) const {
        int right = -1;
        for (int y = 190; y < 240; ++y)
            for (int x = 0; x < 198; ++x)
                if (GetPixel(backBuffer.dc, x, y) != background && x > right) right = x;
        return right;
    }
};

TEST_F(Text, TextIsItsColourBlendedIntoTheBackground) {
    ASSERT_NE(textFont, nullptr);
    Paint(kBlue);
    PrintText(backBuffer.dc, "NEW", 62, 198, kLabel);
    int exact = 0;
    for (COLORREF c : Region(0, 190, 198, 240)) {
        ASSERT_TRUE(testing_support::IsBlend(c, kBlue, kLabel)) << std::hex << c;
        exact += c == kLabel;
    }
    EXPECT_GT(exact, 10);
    for (COLORREF c : Region(0, 190, 62, 240)) EXPECT_EQ(c, kBlue) << "the text starts at its x";
    for (COLORREF c : Region(0, 190, 198, 198)) EXPECT_EQ(c, kBlue) << "and at its y";
}

TEST_F(Text, BetweenStrokesThePixelsKeepWhatWasThere) {
    Paint(kBlack);
    PrintText(backBuffer.dc, "MOVES 0", 16, 218, kGreen);
    std::vector<COLORREF> onBlack = Region(0, 210, 198, 240);
    for (int y = 210; y < 240; ++y)
        for (int x = 0; x < 198; ++x) SetPixel(backBuffer.dc, x, y, RGB(x, y, 77));
    PrintText(backBuffer.dc, "MOVES 0", 16, 218, kGreen);
    std::vector<COLORREF> onPattern = Region(0, 210, 198, 240);
    int kept = 0;
    for (size_t i = 0; i < onBlack.size(); ++i) {
        if (onBlack[i] != kBlack) continue;
        int x = static_cast<int>(i % 198), y = 210 + static_cast<int>(i / 198);
        EXPECT_EQ(onPattern[i], RGB(x, y, 77)) << x << "," << y;
        ++kept;
    }
    EXPECT_GT(kept, 1000);
}

TEST_F(Text, AnEmptyTextWritesNothingButSetsTheColour) {
    Paint(kBlue);
    std::vector<COLORREF> before = Region(0, 190, 198, 240);
    PrintText(backBuffer.dc, "", 16, 218, RGB(1, 2, 3));
    EXPECT_EQ(Region(0, 190, 198, 240), before);
    EXPECT_EQ(GetTextColor(backBuffer.dc), RGB(1, 2, 3));
}

TEST_F(Text, ACountedTextGoesOnPastAZeroByte) {
    using namespace std::string_view_literals;
    Paint(kBlue);
    PrintText(backBuffer.dc, "N"sv, 10, 200, kGreen);
    int one = RightmostInk(kBlue);
    Paint(kBlue);
    PrintText(backBuffer.dc, "N\0N"sv, 10, 200, kGreen);
    int three = RightmostInk(kBlue);
    EXPECT_GT(one, 10);
    EXPECT_GT(three, one + 20) << "the zero byte and the N after it are drawn";
}

TEST_F(Text, EachTextHasItsOwnColour) {
    Paint(kBlack);
    PrintText(backBuffer.dc, "NEW", 62, 198, RGB(255, 0, 0));
    PrintText(backBuffer.dc, "MOVES 0", 16, 218, kGreen);
    int green = 0;
    for (COLORREF c : Region(0, 218, 198, 240)) {
        EXPECT_EQ(GetRValue(c), 0) << "no red in the second text";
        green += c == kGreen;
    }
    EXPECT_GT(green, 10);
}

TEST_F(Text, SecondReleasesReleaseNothing) {
    HDC dc = backBuffer.dc;
    HBITMAP bitmap = backBuffer.bitmap;
    HFONT font = textFont;
    ReleaseDrawing();
    EXPECT_EQ(backBuffer.dc, nullptr);
    EXPECT_EQ(textFont, nullptr);
    ReleaseDrawing();  // nothing left: no effect
    EXPECT_FALSE(DeleteDC(dc)) << "the buffer's DC is gone";
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(font));
}

TEST_F(Drawing, AMissingPictureShutsDownAndMakesNoSheet) {
    CreateBackBuffer(198, 268);
    LoadTileSheet("media/no-such-picture.bmp");
    EXPECT_EQ(tileSheet.bitmap, nullptr);
    EXPECT_EQ(tileSheet.dc, nullptr);
    EXPECT_EQ(backBuffer.dc, nullptr) << "Shutdown released the drawing objects";
}

}  // namespace
