// The drawing calls the game makes, at every edge of the surface they draw
// on: shapes hanging off each side, narrower or wider than the surface, one
// pixel thin along an edge, wholly outside (BitBlt's are with its other cases
// in gdi_conformance_test.cpp). Win32 calls only, so they run
// against our platform/ and, in the Windows build, against the real API
// under Wine. Each case is checked pixel for pixel against what the call
// means: the part that lies inside the surface is drawn as if the surface
// went on, and nothing else changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "support.h"

using testing_support::Canvas;

namespace {

const COLORREF kMarker = RGB(1, 2, 3);
const COLORREF kPen = RGB(0, 0, 0);
const COLORREF kBrush = RGB(255, 0, 0);

// The first pixel of `canvas` that is not `want(x, y)`, as text; empty if none.
template <typename Want>
std::string FirstWrong(const Canvas& canvas, Want want) {
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const COLORREF got = canvas.At(x, y), expected = want(x, y);
            if (got != expected) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %06lx, expected %06lx", x, y,
                              static_cast<unsigned long>(got), static_cast<unsigned long>(expected));
                return text;
            }
        }
    return "";
}

struct Box {
    const char* name;
    int left, top, right, bottom;
};

// Rectangles about a 7 by 5 surface.
const Box kRectangles[] = {
    {"exactly the surface", 0, 0, 7, 5},
    {"one larger on every side: only brush inside", -1, -1, 8, 6},
    {"over the top-left corner", -3, -2, 4, 3},
    {"over the top-right corner", 4, -2, 10, 3},
    {"over the bottom-left corner", -3, 3, 4, 8},
    {"over the bottom-right corner", 5, 3, 10, 8},
    {"wider than the surface, narrower in height", -5, 1, 12, 4},
    {"taller than the surface, narrower in width", 2, -5, 4, 10},
    {"one column along the right edge", 6, 0, 7, 5},
    {"one row along the bottom edge", 0, 4, 7, 5},
    {"two wide, half past the right edge", 6, -1, 8, 6},
    {"two high, half past the top edge", -1, -1, 8, 1},
    {"wholly past the right edge", 7, 0, 9, 5},
    {"wholly past the left edge", -2, 0, 0, 5},
    {"wholly above", 0, -4, 7, 0},
    {"wholly below", 0, 5, 7, 9},
};

// What Rectangle paints at (x, y): the pen on the rectangle's outermost rows
// and columns (right and bottom exclusive), the brush inside, nothing outside
// and nothing at all for a 1 by 1 rectangle.
COLORREF RectangleAt(const Box& r, bool hollow, int x, int y) {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return kMarker;
    if (r.right - r.left == 1 && r.bottom - r.top == 1) return kMarker;
    const bool edge = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
    if (edge) return kPen;
    return hollow ? kMarker : kBrush;
}

}  // namespace

TEST(GdiEdges, RectangleAtEveryEdgeOfItsSurface) {
    Canvas canvas(7, 5);
    HBRUSH red = CreateSolidBrush(kBrush);
    for (bool hollow : {false, true}) {
        HGDIOBJ previous = SelectObject(canvas.dc, hollow ? GetStockObject(NULL_BRUSH) : red);
        for (const Box& r : kRectangles) {
            SCOPED_TRACE(std::string(r.name) + (hollow ? ", hollow brush" : ", red brush"));
            canvas.Fill(kMarker);
            EXPECT_TRUE(Rectangle(canvas.dc, r.left, r.top, r.right, r.bottom));
            EXPECT_EQ("", FirstWrong(canvas, [&](int x, int y) { return RectangleAt(r, hollow, x, y); }));
        }
        SelectObject(canvas.dc, previous);
    }
    DeleteObject(red);
}

TEST(GdiEdges, SetPixelOnEachCornerAndEdgeAndJustOutside) {
    const int w = 6, h = 4;
    Canvas canvas(w, h);
    struct Point {
        int x, y;
        bool inside;
    };
    const Point points[] = {
        {0, 0, true},     {w - 1, 0, true}, {0, h - 1, true},  {w - 1, h - 1, true}, {2, 0, true},   {w - 1, 2, true},
        {3, h - 1, true}, {0, 1, true},     {-1, 0, false},    {w, 0, false},        {0, -1, false}, {0, h, false},
        {w, h, false},    {-1, -1, false},  {w - 1, h, false}, {w, h - 1, false},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        canvas.Fill(kMarker);
        SetPixel(canvas.dc, p.x, p.y, kBrush);
        EXPECT_EQ(
            "", FirstWrong(canvas, [&](int x, int y) { return p.inside && x == p.x && y == p.y ? kBrush : kMarker; }));
    }
}

// A transparent text hanging off an edge of a small surface shows exactly
// the part of it that the same text shows, drawn whole, on a large one.
TEST(GdiEdges, TransparentTextCutAtEveryEdgeIsTheWholeTextsPart) {
    HFONT font = CreateFontA(16, 16, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "roman");
    ASSERT_NE(nullptr, font);
    const char text[] = "MOVES 0";
    const int count = static_cast<int>(std::strlen(text));
    const COLORREF ink = RGB(0, 255, 0), paper = RGB(0, 0, 255);
    // The text whole at (kX, kY) of a surface with room all round.
    const int kX = 40, kY = 30;
    Canvas whole(240, 80);
    HGDIOBJ wholeFont = SelectObject(whole.dc, font);
    SetBkMode(whole.dc, TRANSPARENT);
    SetTextColor(whole.dc, ink);
    whole.Fill(paper);
    ASSERT_TRUE(TextOutA(whole.dc, kX, kY, text, count));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(whole.dc, text, count, &size));

    struct Case {
        const char* name;
        int width, height;  // of the small surface
        int x, y;           // where the text starts on it
    };
    const Case cases[] = {
        {"cut by the left edge", 100, 24, -30, 4},     {"cut by the top edge", 170, 24, 4, -7},
        {"cut by the right edge", 60, 24, 4, 4},       {"cut by the bottom edge", 170, 10, 4, 2},
        {"cut on all four sides", 40, 8, -50, -5},     {"one column of the surface", 1, 24, -20, 4},
        {"wholly past the right edge", 30, 24, 31, 4}, {"wholly above", 170, 24, 4, -17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas part(c.width, c.height);
        HGDIOBJ partFont = SelectObject(part.dc, font);
        SetBkMode(part.dc, TRANSPARENT);
        SetTextColor(part.dc, ink);
        part.Fill(paper);
        EXPECT_TRUE(TextOutA(part.dc, c.x, c.y, text, count));
        // (x, y) of the small surface is (x - c.x + kX, y - c.y + kY) of the large one.
        EXPECT_EQ("", FirstWrong(part, [&](int x, int y) { return whole.At(x - c.x + kX, y - c.y + kY); }));
        SelectObject(part.dc, partFont);
    }
    SelectObject(whole.dc, wholeFont);
    DeleteObject(font);
}
