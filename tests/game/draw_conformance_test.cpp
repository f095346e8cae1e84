// The game's drawing layer on whatever the platform gives: the back buffer,
// lines, the tile sheet and text, whose cases run through TextOutA as well as
// PrintText. Built into both programs, so the same cases run against
// platform/ and, under Wine, against the real API. A memory surface stands in
// for the window's DC.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string_view>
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
using testing_support::PatternAt;

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kLabel = 0xfeff74;
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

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

// What the game's text does, one table run two ways: through TextOutA on the
// game's font made with CreateFontA (the Win32 calls alone, as Windows draws
// them), and through the drawing layer's SetTextFont and PrintText. Both draw
// on the back buffer, transparent, at the game's own places.
enum class Writer { kTextOutA, kPrintText };
const char* NameOf(Writer writer) { return writer == Writer::kTextOutA ? "TextOutA" : "PrintText"; }
void PrintTo(Writer writer, std::ostream* out) { *out << NameOf(writer); }

class Text : public Drawing, public ::testing::WithParamInterface<Writer> {
  protected:
    // The rows the game's two texts stand in.
    static constexpr int kTop = 190, kBottom = 240, kWidth = 198;
    HFONT ownFont = nullptr;

    void SetUp() override {
        Drawing::SetUp();
        CreateBackBuffer(198, 268);
        if (GetParam() == Writer::kPrintText) {
            SetTextFont(backBuffer.dc, 16, 16, 0, "roman");
            ASSERT_NE(textFont, nullptr);
        } else {
            ownFont = testing_support::CreateGameFont();
            ASSERT_NE(ownFont, nullptr);
            SelectObject(backBuffer.dc, ownFont);
            SetBkMode(backBuffer.dc, TRANSPARENT);
        }
    }
    void TearDown() override {
        Drawing::TearDown();
        if (ownFont) DeleteObject(ownFont);
    }
    void Write(std::string_view text, int x, int y, COLORREF colour) {
        if (GetParam() == Writer::kPrintText) {
            PrintText(backBuffer.dc, text, x, y, colour);
        } else {
            SetTextColor(backBuffer.dc, colour);
            ASSERT_TRUE(TextOutA(backBuffer.dc, x, y, text.data(), static_cast<int>(text.size())));
        }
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
    void PaintPattern() {
        for (int y = kTop; y < kBottom; ++y)
            for (int x = 0; x < kWidth; ++x) SetPixel(backBuffer.dc, x, y, PatternAt(x, y));
    }
    COLORREF At(int x, int y) const { return GetPixel(backBuffer.dc, x, y); }
    // The text rows' pixels, row by row.
    std::vector<COLORREF> Rows() const {
        std::vector<COLORREF> pixels;
        for (int y = kTop; y < kBottom; ++y)
            for (int x = 0; x < kWidth; ++x) pixels.push_back(At(x, y));
        return pixels;
    }
    COLORREF InRows(const std::vector<COLORREF>& rows, int x, int y) const { return rows[(y - kTop) * kWidth + x]; }
    // The right-most column of the text rows holding a pixel that is not `background` (-1 for none).
    int RightmostInk(COLORREF background) const {
        int right = -1;
        for (int y = kTop; y < kBottom; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) != background && x > right) right = x;
        return right;
    }
};

INSTANTIATE_TEST_SUITE_P(Writers, Text, ::testing::Values(Writer::kTextOutA, Writer::kPrintText),
                         [](const ::testing::TestParamInfo<Writer>& info) { return NameOf(info.param); });

// On the game's blue and on a background whose channels all differ from the
// label colour's: every pixel is the background, the colour or a blend of
// the two, some of each, and nothing lies left of or above a text's place.
TEST_P(Text, TextIsItsColourBlendedIntoTheBackground) {
    for (COLORREF paper : {kBlue, RGB(200, 10, 60)}) {
        SCOPED_TRACE(paper);
        Paint(paper);
        Write("NEW", 62, 198, kLabel);
        Write("MOVES 0", 16, 218, kLabel);
        int exact = 0, blended = 0;
        for (int y = kTop; y < kBottom; ++y)
            for (int x = 0; x < kWidth; ++x) {
                COLORREF c = At(x, y);
                ASSERT_TRUE(testing_support::IsBlend(c, paper, kLabel)) << x << "," << y << ": " << std::hex << c;
                if (c == kLabel)
                    ++exact;
                else if (c != paper)
                    ++blended;
                bool beforeNew = y < 216 && x < 62, beforeMoves = x < 16;
                if (y < 198 || beforeNew || beforeMoves) {
                    ASSERT_EQ(c, paper) << "a text starts at its place: " << x << "," << y;
                }
            }
        EXPECT_GT(exact, 20);
        EXPECT_GT(blended, 20);  // antialiased edges
    }
}

// In the transparent mode the game sets, the pixels between the strokes keep
// what was there.
TEST_P(Text, BetweenStrokesThePixelsKeepWhatWasThere) {
    Paint(kBlack);
    Write("MOVES 0", 16, 218, kGreen);
    const std::vector<COLORREF> onBlack = Rows();
    PaintPattern();
    Write("MOVES 0", 16, 218, kGreen);
    int kept = 0, keptInText = 0, inked = 0;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (InRows(onBlack, x, y) != kBlack) {
                ++inked;
                continue;
            }
            ASSERT_EQ(At(x, y), PatternAt(x, y)) << x << "," << y;
            ++kept;
            keptInText += x >= 16 && x < 166 && y >= 218 && y < 234;  // the text's 150 by 16 cell box
        }
    EXPECT_GT(kept, 1000);
    EXPECT_GT(keptInText, 500) << "the cell box is not filled";
    EXPECT_GT(inked, 50);
}

// An empty text, or a text given with a count of 0, draws nothing in either
// background mode, and the colour is set all the same.
TEST_P(Text, AnEmptyTextWritesNothingButSetsTheColour) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        SetBkMode(backBuffer.dc, mode);
        PaintPattern();
        const std::vector<COLORREF> before = Rows();
        Write("", 16, 218, RGB(1, 2, 3));
        EXPECT_EQ(GetTextColor(backBuffer.dc), RGB(1, 2, 3));
        Write(std::string_view("NEW", 0), 62, 198, kRed);
        EXPECT_EQ(GetTextColor(backBuffer.dc), kRed);
        EXPECT_EQ(Rows(), before);
    }
}

// Each longer count of "N\0N" reaches further right, in extent and in ink:
// the zero byte and the N after it are drawn.
TEST_P(Text, ACountedTextGoesOnPastAZeroByte) {
    struct Step {
        int count;
        int extent;
        int inkRight;
    };
    std::vector<Step> steps;
    for (int count : {1, 2, 3}) {
        Paint(kBlack);
        Write(std::string_view("N\0N", count), 10, 200, kWhite);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(backBuffer.dc, "N\0N", count, &size));
        steps.push_back({count, size.cx, RightmostInk(kBlack)});
    }
    EXPECT_GT(steps[0].inkRight, 10);
    for (size_t i = 1; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].count);
        EXPECT_GT(steps[i].extent, steps[i - 1].extent);
        EXPECT_GT(steps[i].inkRight, steps[i - 1].inkRight);
    }
    EXPECT_GT(steps[2].inkRight, steps[0].inkRight + 20) << "the N after the zero byte is drawn";
}

// A second text in another colour leaves the first as it was and shows no
// trace of its colour.
TEST_P(Text, EachTextHasItsOwnColour) {
    Paint(kBlack);
    Write("NEW", 62, 198, kRed);
    const std::vector<COLORREF> first = Rows();
    Write("MOVES 0", 16, 218, kGreen);
    int green = 0;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = At(x, y);
            if (y < 218) {
                ASSERT_EQ(c, InRows(first, x, y)) << x << "," << y;  // the first text is as it was
            } else {
                ASSERT_EQ(GetRValue(c), 0) << "no red in the second text at " << x << "," << y;
                ASSERT_EQ(GetBValue(c), 0) << x << "," << y;
                green += c == kGreen;
            }
        }
    EXPECT_GT(green, 10);
}

TEST_F(Drawing, SecondReleasesReleaseNothing) {
    CreateBackBuffer(198, 268);
    SetTextFont(backBuffer.dc, 16, 16, 0, "roman");
    HDC dc = backBuffer.dc;
    HBITMAP bitmap = backBuffer.bitmap;
    HFONT font = textFont;
    ASSERT_NE(font, nullptr);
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
