// How the GDI calls the game makes behave. Everything outside the #ifndef
// _WIN32 section uses Win32 calls only and runs both against our platform/
// and, in the Windows build, against the real API under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "support.h"

using testing_support::Canvas;
using testing_support::IsBlend;
using testing_support::PatternAt;
using testing_support::ReadBmp24;

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

using Points = std::initializer_list<std::pair<int, int>>;

// The colour depends on the position, so a later comparison with PatternAt shows not just that
// pixels were copied but where they came from.
void PaintPattern(Canvas& canvas) {
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) SetPixel(canvas.dc, x, y, PatternAt(x, y));
}

// The pixels are in row order, so the one at (x, y) has index y * width + x, and two snapshots of
// one canvas can be compared with ==.
std::vector<COLORREF> Snapshot(const Canvas& canvas) {
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<size_t>(canvas.width) * canvas.height);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) pixels.push_back(canvas.At(x, y));
    return pixels;
}

// Rows of a canvas as characters: '#' black, 'o' red, '.' blue, 'w' white, '?' anything else.
std::vector<std::string> Picture(const Canvas& canvas) {
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height; ++y) {
        std::string row;
        for (int x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.At(x, y);
            row += c == kBlack ? '#' : c == kRed ? 'o' : c == kBlue ? '.' : c == kWhite ? 'w' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A failed query is reported by EXPECT_EQ, which may be used in a function that returns a value,
// and the caller then gets a structure of zeros.
BITMAP BitmapInfo(HGDIOBJ bitmap) {
    BITMAP info{};
    EXPECT_EQ(static_cast<int>(sizeof info), GetObjectA(bitmap, sizeof info, &info));
    return info;
}

// A memory DC with a fresh screen-compatible bitmap selected, for tests that
// need to own both objects themselves.
struct OwnDc {
    // There is no destructor on purpose of use: the tests delete both handles themselves, at the
    // moment they want to examine. The displaced bitmap is kept because it must be selected back
    // before the test's own bitmap can be free.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ initial;
    OwnDc(int width, int height) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made from the screen DC and not from the new memory DC, which still holds
        // its 1x1 monochrome bitmap and would give a monochrome one.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        initial = SelectObject(dc, bitmap);
    }
};

}  // namespace

// ---------------------------------------------------------------- device contexts and bitmaps

TEST(GdiDc, NewMemoryDcHasTheDocumentedDefaults) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(nullptr, screen);
    // Both ways of creating a memory DC have to start from the same state, so the whole list of
    // defaults is checked for each.
    for (HDC like : {static_cast<HDC>(nullptr), screen}) {
        SCOPED_TRACE(like ? "compatible with the screen DC" : "compatible with NULL");
        HDC dc = CreateCompatibleDC(like);
        ASSERT_NE(nullptr, dc);
        // Stock objects have fixed handles, so comparing handles is enough to show that the
        // default object is the stock one.
        EXPECT_EQ(GetStockObject(BLACK_PEN), GetCurrentObject(dc, OBJ_PEN));
        EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(dc, OBJ_BRUSH));
        EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(dc, OBJ_FONT));
        EXPECT_EQ(OPAQUE, GetBkMode(dc));
        EXPECT_EQ(kWhite, GetBkColor(dc));
        EXPECT_EQ(kBlack, GetTextColor(dc));

        BITMAP initial = BitmapInfo(GetCurrentObject(dc, OBJ_BITMAP));
        EXPECT_EQ(1, initial.bmWidth);
        EXPECT_EQ(1, initial.bmHeight);
        EXPECT_EQ(1, initial.bmBitsPixel);
        EXPECT_EQ(1, initial.bmPlanes);

        // A bitmap made from a DC that still holds its 1x1 monochrome bitmap is monochrome too.
        HBITMAP mono = CreateCompatibleBitmap(dc, 10, 10);
        ASSERT_NE(nullptr, mono);
        BITMAP info = BitmapInfo(mono);
        EXPECT_EQ(10, info.bmWidth);
        EXPECT_EQ(1, info.bmBitsPixel);
        EXPECT_TRUE(DeleteObject(mono));
        EXPECT_TRUE(DeleteDC(dc));
    }
    ReleaseDC(nullptr, screen);
}

TEST(GdiDc, ScreenCompatibleBitmapIs32BitAndBlack) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 13, 7);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(nullptr, bitmap);
    BITMAP info = BitmapInfo(bitmap);
    EXPECT_EQ(0, info.bmType);
    EXPECT_EQ(13, info.bmWidth);
    EXPECT_EQ(7, info.bmHeight);
    // A row is 13 pixels of 4 bytes, 52 in all, with no padding needed.
    EXPECT_EQ(13 * 4, info.bmWidthBytes);
    EXPECT_EQ(1, info.bmPlanes);
    EXPECT_EQ(32, info.bmBitsPixel);
    // A device-dependent bitmap does not expose its memory, so the pointer is NULL and the pixels
    // have to be read through a DC.
    EXPECT_EQ(nullptr, info.bmBits);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ initial = SelectObject(dc, bitmap);
    // The bitmap has not been drawn on yet, so this shows that new bitmaps start out as zeros, not
    // as leftover memory.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(kBlack, GetPixel(dc, x, y)) << x << "," << y;
    SelectObject(dc, initial);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiDc, SelectObjectReturnsWhatItDisplaced) {
    OwnDc own(4, 4);
    ASSERT_NE(nullptr, own.initial);
    EXPECT_EQ(1, BitmapInfo(own.initial).bmWidth);  // the DC's own 1x1 bitmap
    EXPECT_EQ(own.bitmap, GetCurrentObject(own.dc, OBJ_BITMAP));

    HBRUSH brush = CreateSolidBrush(kRed);
    // The kind of object decides which slot of the DC it goes into: choosing a brush gives back a
    // brush, and the pen and the bitmap stay.
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), SelectObject(own.dc, brush));
    EXPECT_EQ(brush, SelectObject(own.dc, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(own.dc, GetStockObject(WHITE_PEN)));
    EXPECT_EQ(GetStockObject(WHITE_PEN), GetCurrentObject(own.dc, OBJ_PEN));

    // A bitmap can be in one DC at a time; the second DC is left as it was.
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ otherInitial = GetCurrentObject(other, OBJ_BITMAP);
    EXPECT_EQ(nullptr, SelectObject(other, own.bitmap));
    EXPECT_EQ(otherInitial, GetCurrentObject(other, OBJ_BITMAP));

    // Putting the DC's own bitmap back is what frees the other one. The same SelectObject that
    // failed above now succeeds.
    EXPECT_EQ(own.bitmap, SelectObject(own.dc, own.initial));
    EXPECT_EQ(own.initial, SelectObject(other, own.bitmap));  // free again, so it goes
    EXPECT_EQ(own.bitmap, SelectObject(other, otherInitial));

    // Both DCs have their initial bitmaps back by now, so the test's bitmap and brush are in no DC
    // when they are deleted.
    DeleteDC(other);
    DeleteDC(own.dc);
    DeleteObject(own.bitmap);
    DeleteObject(brush);
}

// ---------------------------------------------------------------- Rectangle

TEST(GdiRectangle, PenRingAndBrushInsideForSmallRectangles) {
    struct Case {
        const char* name;
        int left, top, right, bottom;
        std::vector<std::string> picture;
    };
    // The right and bottom coordinates are exclusive. In the 4x3 case, (1, 1) to (5, 4) covers
    // columns 1 to 4 and rows 1 to 3; the pen takes the outer ring, and the brush is left with
    // columns 2 and 3 of row 2. In the case partly outside, the shape ends at column 2 and row 2,
    // so just its right and bottom edges show.
    const Case cases[] = {
        {"1x1 draws nothing", 1, 1, 2, 2, {"......", "......", "......", "......", "......", "......"}},
        {"2x2 is all pen", 1, 1, 3, 3, {"......", ".##...", ".##...", "......", "......", "......"}},
        {"3x3 is a ring around one brush pixel",
         1,
         1,
         4,
         4,
         {"......", ".###..", ".#o#..", ".###..", "......", "......"}},
        {"4x3", 1, 1, 5, 4, {"......", ".####.", ".#oo#.", ".####.", "......", "......"}},
        {"1 wide is one pen column", 1, 1, 2, 5, {"......", ".#....", ".#....", ".#....", ".#....", "......"}},
        {"1 high is one pen row", 1, 1, 5, 2, {"......", ".####.", "......", "......", "......", "......"}},
        {"zero width draws nothing", 2, 1, 2, 5, {"......", "......", "......", "......", "......", "......"}},
        {"corners given the other way round", 5, 4, 1, 1, {"......", ".####.", ".#oo#.", ".####.", "......", "......"}},
        {"partly outside the surface", -2, -2, 3, 3, {"oo#...", "oo#...", "###...", "......", "......", "......"}},
    };
    Canvas canvas(6, 6);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ previous = SelectObject(canvas.dc, red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The canvas is shared by the cases, so it is repainted each time. Blue is neither the pen
        // nor the brush, which makes an untouched pixel recognisable.
        canvas.Fill(kBlue);
        EXPECT_TRUE(Rectangle(canvas.dc, c.left, c.top, c.right, c.bottom));
        EXPECT_EQ(c.picture, Picture(canvas));
    }
    // The brush is deselected before it is deleted, since deleting a selected object is put off
    // until it is let go.
    SelectObject(canvas.dc, previous);
    DeleteObject(red);
}

TEST(GdiRectangle, HollowBrushAndWhitePen) {
    Canvas canvas(6, 6);
    canvas.Fill(kBlue);
    // The null brush paints nothing, so the blue inside the ring must still be there; a brush that
    // filled with its own colour would change those dots.
    HGDIOBJ brush = SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ pen = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 5, 5));
    const std::vector<std::string> ring = {"wwwww.", "w...w.", "w...w.", "w...w.", "wwwww.", "......"};
    EXPECT_EQ(ring, Picture(canvas));
    SelectObject(canvas.dc, brush);
    SelectObject(canvas.dc, pen);
}

TEST(GdiRectangle, FullBufferFillLeavesABlackOutline) {
    const int w = 198, h = 268;
    Canvas canvas(w, h);
    canvas.Fill(kRed);
    const COLORREF fill = RGB(0, 0, 255);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ previous = SelectObject(canvas.dc, brush);
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, w, h));
    SelectObject(canvas.dc, previous);
    DeleteObject(brush);

    EXPECT_EQ(fill, canvas.At(1, 1));
    EXPECT_EQ(fill, canvas.At(196, 266));
    // The last column is 197 and the last row 267, because the right and bottom edges lie one
    // before the coordinates passed in. The four edges are sampled along with two opposite
    // corners.
    for (auto [x, y] : Points{{0, 5}, {5, 0}, {197, 5}, {5, 267}, {0, 0}, {197, 267}})
        EXPECT_EQ(kBlack, canvas.At(x, y)) << x << "," << y;
    int pen = 0, inside = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel falls into one of three counts. An edge pixel that is not black, or an
            // inner one that is not the fill, lands in the third, which has to stay 0.
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            COLORREF c = canvas.At(x, y);
            if (edge && c == kBlack)
                ++pen;
            else if (!edge && c == fill)
                ++inside;
            else
                ++other;
        }
    // Two sides of 198 and two of 268 make 932, less the four corners counted twice: 928. With the
    // 196 * 266 pixels inside, that accounts for the whole surface.
    EXPECT_EQ(928, pen);
    EXPECT_EQ(196 * 266, inside);
    EXPECT_EQ(0, other);
}

// ---------------------------------------------------------------- BitBlt

TEST(GdiBitBlt, CopiesOnlyWhatLiesInsideBothSurfaces) {
    struct Case {
        const char* name;
        int x, y, width, height, sourceX, sourceY;
    };
    const Case cases[] = {
        {"wholly inside", 2, 3, 4, 3, 1, 2},
        {"source past its right and bottom edges", 1, 1, 6, 6, 5, 4},
        {"negative source origin", 3, 2, 5, 5, -3, -2},
        {"destination past its left and top edges", -2, -3, 6, 6, 0, 0},
        {"destination past its right and bottom edges", 7, 8, 6, 6, 1, 1},
        {"source wholly outside", 0, 0, 4, 4, 20, 0},
        {"destination wholly outside", 10, 0, 4, 4, 0, 0},
        {"empty", 1, 1, 0, 3, 0, 0},
        // At every edge of both surfaces: hanging off one side, one pixel thin, wider than either.
        {"the whole source onto the destination's corner", 0, 0, 8, 7, 0, 0},
        {"wider and taller than both", -4, -3, 30, 30, -2, -1},
        {"past the destination's left edge", -3, 1, 5, 3, 2, 1},
        {"past the destination's top edge", 2, -2, 3, 4, 1, 0},
        {"past the destination's right edge", 8, 1, 5, 3, 0, 0},
        {"past the destination's bottom edge", 1, 8, 4, 5, 0, 0},
        {"past the source's left edge", 3, 1, 5, 3, -3, 1},
        {"past the source's top edge", 2, 2, 3, 4, 1, -2},
        {"past the source's right edge", 0, 1, 6, 3, 5, 1},
        {"past the source's bottom edge", 1, 0, 4, 5, 0, 5},
        {"one column onto the destination's right edge", 9, 0, 1, 7, 3, 0},
        {"one row onto the destination's bottom edge", 0, 9, 8, 1, 0, 2},
        {"one column from the source's left edge", 4, 0, 1, 7, 0, 0},
        {"one row from the source's bottom edge", 0, 2, 8, 1, 0, 6},
        {"narrower than the surfaces, taller than the source", 3, 0, 2, 10, 5, 0},
        {"from the row below the source", 0, 0, 8, 7, 0, 7},
        {"onto the column right of the destination", 10, 0, 4, 7, 0, 0},
    };
    // The two surfaces differ in size and the source is not square, so mixing up width and height
    // or clipping against the wrong surface changes the result.
    const int sw = 8, sh = 7, dw = 10, dh = 10;
    Canvas source(sw, sh);
    PaintPattern(source);
    Canvas dest(dw, dh);
    const COLORREF marker = RGB(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dest.Fill(marker);
        // Success is expected even when nothing is copied: a rectangle that lies wholly outside,
        // or is empty, is not an error.
        EXPECT_TRUE(BitBlt(dest.dc, c.x, c.y, c.width, c.height, source.dc, c.sourceX, c.sourceY, SRCCOPY));
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Works back from a destination pixel to its source pixel. For the negative source
                // origin, x = 6 gives 6 - 3 - 3 = 0, so columns 3 to 5 of the destination keep the
                // marker and copying begins at column 6.
                int fromX = x - c.x + c.sourceX, fromY = y - c.y + c.sourceY;
                bool copied = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height && fromX >= 0 &&
                              fromX < sw && fromY >= 0 && fromY < sh;
                // The wanted colour is computed for each pixel without any clipping of rectangles,
                // so the check does not share the arithmetic it is checking.
                COLORREF want = copied ? PatternAt(fromX, fromY) : marker;
                ASSERT_EQ(want, dest.At(x, y)) << "at " << x << "," << y;
            }
    }
}

TEST(GdiBitBlt, FromADeletedDcFailsAndLeavesTheDestination) {
    OwnDc gone(4, 4);
    Canvas dest(4, 4);
    dest.Fill(kRed);
    // Taking the bitmap out first means that deleting the DC leaves it free, and it can be deleted
    // by itself at the end.
    SelectObject(gone.dc, gone.initial);
    ASSERT_TRUE(DeleteDC(gone.dc));
    // The three calls have, in turn, a deleted source, a deleted destination and a NULL source.
    // Neither the destination's pixels nor those read from it may change.
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, gone.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(gone.dc, 0, 0, 4, 4, dest.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    for (COLORREF c : Snapshot(dest)) ASSERT_EQ(kRed, c);
    DeleteObject(gone.bitmap);
}

// ---------------------------------------------------------------- SetPixel and GetPixel

TEST(GdiPixel, ReadsBackExactlyWhatWasSet) {
    Canvas canvas(3, 2);
    // The first colour has three different channels, which shows up a swap of red and blue, and
    // its small values would be lost if fewer than 8 bits were kept for a channel.
    const COLORREF colours[] = {RGB(1, 2, 3), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(116, 255, 254)};
    for (COLORREF c : colours) {
        EXPECT_EQ(c, SetPixel(canvas.dc, 2, 1, c));
        EXPECT_EQ(c, canvas.At(2, 1));
    }
    EXPECT_EQ(kBlack, canvas.At(1, 1));  // the neighbours are untouched
    EXPECT_EQ(kBlack, canvas.At(2, 0));
}

TEST(GdiPixel, OutsideTheSurfaceNothingChanges) {
    Canvas canvas(5, 4);
    PaintPattern(canvas);
    const std::vector<COLORREF> before = Snapshot(canvas);
    // The first points lie one step outside each edge and past the far corner. The huge ones guard
    // against an index worked out before the range check: 2,000,000,000 rows of 5 pixels do not
    // fit in 32 bits.
    for (auto [x, y] : Points{{-1, 0}, {0, -1}, {5, 0}, {0, 4}, {5, 4}, {-1000000, 3}, {2, 2000000000}}) {
        SetPixel(canvas.dc, x, y, kWhite);
        EXPECT_EQ(CLR_INVALID, GetPixel(canvas.dc, x, y)) << x << "," << y;
    }
    // The whole surface is compared, so a write that had wrapped round to another row would be
    // found as well.
    EXPECT_EQ(before, Snapshot(canvas));
}

// ---------------------------------------------------------------- the handle table

TEST(GdiHandles, DeletedAndMadeUpHandlesFailHarmlessly) {
    Canvas canvas(4, 4);
    canvas.Fill(kRed);
    // Prepares one dead handle of each kind: a brush, a bitmap and a DC. The bitmap is first taken
    // out of its DC, so that its deletion takes effect at once.
    HBRUSH gone = CreateSolidBrush(kBlue);
    ASSERT_TRUE(DeleteObject(gone));
    OwnDc goneDc(2, 2);
    SelectObject(goneDc.dc, goneDc.initial);
    ASSERT_TRUE(DeleteObject(goneDc.bitmap));
    ASSERT_TRUE(DeleteDC(goneDc.dc));

    EXPECT_FALSE(DeleteObject(gone));
    EXPECT_FALSE(DeleteObject(goneDc.bitmap));
    EXPECT_FALSE(DeleteDC(goneDc.dc));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteDC(nullptr));

    // Remembers what the live DC holds, to show afterwards that refused selections have not
    // displaced anything.
    const HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
    const HGDIOBJ bitmap = GetCurrentObject(canvas.dc, OBJ_BITMAP);
    for (HGDIOBJ bad : {static_cast<HGDIOBJ>(gone), static_cast<HGDIOBJ>(goneDc.bitmap), HGDIOBJ(nullptr),
                        reinterpret_cast<HGDIOBJ>(uintptr_t(0x00fedc01))}) {
        EXPECT_EQ(nullptr, SelectObject(canvas.dc, bad));
        BITMAP info;
        // A return of 0 means that nothing was written, so the structure is left uninitialised and
        // not read.
        EXPECT_EQ(0, GetObjectA(bad, sizeof info, &info));
    }
    EXPECT_EQ(brush, GetCurrentObject(canvas.dc, OBJ_BRUSH));
    EXPECT_EQ(bitmap, GetCurrentObject(canvas.dc, OBJ_BITMAP));

    // A deleted DC, NULL and an invented number must all fail in the same way. Each call reports
    // failure by its own value: FALSE, 0, NULL or CLR_INVALID.
    for (HDC bad : {goneDc.dc, HDC(nullptr), reinterpret_cast<HDC>(uintptr_t(0x00fedc01))}) {
        EXPECT_EQ(nullptr, SelectObject(bad, GetStockObject(BLACK_BRUSH)));
        EXPECT_FALSE(Rectangle(bad, 0, 0, 4, 4));
        EXPECT_EQ(CLR_INVALID, GetPixel(bad, 0, 0));
        EXPECT_EQ(CLR_INVALID, SetPixel(bad, 0, 0, kBlue));
        EXPECT_EQ(nullptr, GetCurrentObject(bad, OBJ_BRUSH));
        EXPECT_EQ(nullptr, CreateCompatibleBitmap(bad, 4, 4));
        EXPECT_EQ(0, SetBkMode(bad, TRANSPARENT));
        EXPECT_EQ(CLR_INVALID, SetTextColor(bad, kBlue));
        EXPECT_FALSE(TextOutA(bad, 0, 0, "N", 1));
    }
    // None of the calls above named this canvas as a valid target, so a changed pixel would mean
    // that a bad handle had reached it.
    for (COLORREF c : Snapshot(canvas)) ASSERT_EQ(kRed, c);
}

TEST(GdiHandles, AnObjectDeletedWhileSelectedLivesUntilDeselected) {
    Canvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ previous = SelectObject(canvas.dc, brush);
    // DeleteObject reports success although the brush is still in the DC. The object is only
    // marked, and it goes when it is deselected.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(brush, GetCurrentObject(canvas.dc, OBJ_BRUSH));
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 3, 3));
    EXPECT_EQ(kRed, canvas.At(1, 1));  // it still paints
    EXPECT_EQ(brush, SelectObject(canvas.dc, previous));
    // Selecting the old brush back was the last use, so the handle is dead from there on and a
    // second delete fails.
    EXPECT_FALSE(DeleteObject(brush));  // gone now
    EXPECT_EQ(nullptr, SelectObject(canvas.dc, brush));

    OwnDc own(3, 2);
    SetPixel(own.dc, 2, 1, kBlue);
    // The same rule holds for a bitmap: its size can still be asked for, and its pixel can still
    // be read through the DC, until the initial bitmap is selected back.
    EXPECT_TRUE(DeleteObject(own.bitmap));
    EXPECT_EQ(3, BitmapInfo(own.bitmap).bmWidth);
    EXPECT_EQ(kBlue, GetPixel(own.dc, 2, 1));
    EXPECT_EQ(own.bitmap, SelectObject(own.dc, own.initial));
    BITMAP info;
    EXPECT_EQ(0, GetObjectA(own.bitmap, sizeof info, &info));
    EXPECT_TRUE(DeleteDC(own.dc));
    EXPECT_FALSE(DeleteDC(own.dc));
}

TEST(GdiHandles, StockObjectsSurviveDeleteObject) {
    const int stock[] = {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, SYSTEM_FONT};
    for (int index : stock) {
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(nullptr, object) << index;
        // The call succeeds twice in a row because it has no effect on a stock object; a second
        // delete of an ordinary object fails.
        EXPECT_TRUE(DeleteObject(object)) << index;
        EXPECT_TRUE(DeleteObject(object)) << index;
        EXPECT_EQ(object, GetStockObject(index)) << index;
    }
    // Still usable afterwards.
    Canvas canvas(3, 3);
    canvas.Fill(kRed);
    HGDIOBJ brush = SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ pen = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    ASSERT_NE(nullptr, brush);
    ASSERT_NE(nullptr, pen);
    // Drawing with the stock objects shows that they still work, and not merely that their handles
    // are unchanged: black inside, white on the edge. The default font is tried by measuring a
    // letter.
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 3, 3));
    EXPECT_EQ(kBlack, canvas.At(1, 1));
    EXPECT_EQ(kWhite, canvas.At(0, 0));
    SelectObject(canvas.dc, brush);
    SelectObject(canvas.dc, pen);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, "N", 1, &size));
    EXPECT_GT(size.cx, 0);
}

// ---------------------------------------------------------------- text

namespace {

// The game's font on a canvas, transparent background, as the game sets it up.
class GdiText : public ::testing::Test {
  protected:
    static constexpr int kW = 200, kH = 40;
    // A new canvas for each test, since the fixture is built anew every time. It is declared
    // before the font, and TearDown uses both while the canvas still exists.
    Canvas canvas{kW, kH};
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;

    void SetUp() override {
        font = testing_support::CreateGameFont();
        ASSERT_NE(nullptr, font);
        previousFont = SelectObject(canvas.dc, font);
        ASSERT_NE(nullptr, previousFont);
        // A new DC draws text opaque, so the mode has to be set here; otherwise each line would
        // bring a white box with it.
        SetBkMode(canvas.dc, TRANSPARENT);
    }
    void TearDown() override {
        // The font has to leave the DC before it is deleted, or the deletion would be put off
        // until the DC itself is gone.
        SelectObject(canvas.dc, previousFont);
        DeleteObject(font);
    }

    void Draw(const char* text, int count, COLORREF colour, int x = 4, int y = 4) {
        // The colour is set again for each drawing, as it stays in the DC. The ASSERT below ends
        // this helper alone, and the calling test goes on after a failure.
        SetTextColor(canvas.dc, colour);
        ASSERT_TRUE(TextOutA(canvas.dc, x, y, text, count));
    }

    // The right-most column holding a pixel that is not `background` (-1 for none).
    int InkRight(COLORREF background) const {
        int right = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (canvas.At(x, y) != background && x > right) right = x;
        return right;
    }
};

}  // namespace

TEST_F(GdiText, OpaqueModeFillsTheCellBoxWithTheBackgroundColour) {
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "NEW", 3, &size));
    EXPECT_EQ(16, size.cy);
    const int x0 = 10, y0 = 5;
    // The same text at the same place in both modes, so the difference in the counts comes from
    // the mode alone.
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        canvas.Fill(kBlue);
        SetBkMode(canvas.dc, mode);
        Draw("NEW", 3, kBlack, x0, y0);
        int blueInside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The cell box is the measured extent placed at the drawing position. It is half
                // open: columns x0 to x0 + cx - 1 and rows y0 to y0 + cy - 1.
                bool inside = x >= x0 && x < x0 + size.cx && y >= y0 && y < y0 + size.cy;
                COLORREF c = canvas.At(x, y);
                // Outside the box nothing may change in either mode, so neither the glyphs nor the
                // background may spill over.
                if (!inside) {
                    ASSERT_EQ(kBlue, c) << x << "," << y;
                } else if (c == kBlue) {
                    ++blueInside;
                } else if (mode == OPAQUE) {
                    // With an opaque background the smoothed edges mix the black text with the
                    // white background colour. A mix with the blue underneath would mean that the
                    // box had not been filled first.
                    ASSERT_TRUE(IsBlend(c, kWhite, kBlack)) << x << "," << y;
                }
            }
        // Opaque text leaves none of the blue. Transparent text must leave more than half of the
        // box: \"NEW\" is 76 by 16, so more than 608 of its 1216 pixels.
        if (mode == OPAQUE)
            EXPECT_EQ(0, blueInside);
        else
            EXPECT_GT(blueInside, size.cx * size.cy / 2);
    }
}

// The text cases the game's drawing shares (blending, transparency, empty and
// counted texts, colours) are one table in draw_conformance_test.cpp, run
// through TextOutA and through PrintText.

TEST_F(GdiText, ANegativeCountFails) { EXPECT_FALSE(TextOutA(canvas.dc, 4, 4, "NEW", -1)); }

TEST_F(GdiText, TheGameFontIsSixteenHighAndStretchedWide) {
    SIZE counter{}, narrow{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "MOVES 0", 7, &counter));
    EXPECT_EQ(16, counter.cy);
    EXPECT_EQ(150, counter.cx);

    // A width of 0 asks for the font's own proportions, whereas the game asks for 16.
    HFONT natural = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "roman");
    SelectObject(canvas.dc, natural);
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "MOVES 0", 7, &narrow));
    EXPECT_EQ(16, narrow.cy);
    // The natural width of this text is 64 in the table further down, and one and a half times
    // that is 96, well below 150. The height is the same in both.
    EXPECT_LT(narrow.cx * 3 / 2, counter.cx);
    // The fixture's font goes back in before the other is deleted, because the drawing below needs
    // it.
    SelectObject(canvas.dc, font);
    DeleteObject(natural);

    // The ink of "MOVES 0" drawn at the top-left lies inside its cell box.
    canvas.Fill(kBlack);
    Draw("MOVES 0", 7, kWhite, 16, 10);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (canvas.At(x, y) != kBlack) {
                // The box runs from column 16 to 165 and from row 10 to 25. The smoothed edges
                // count as ink too, since any pixel that is not black is checked.
                ASSERT_TRUE(x >= 16 && x < 16 + counter.cx && y >= 10 && y < 26) << x << "," << y;
            }
}

// A face the machine has is chosen by its family name, in any case, and
// reported as the font spells it; any other name, "roman" among them, gets
// the default face, DejaVu Sans on our machines.
TEST(GdiFace, NamesTheMachineLacksGetTheDefaultFace) {
    struct Case {
        const char* request;
        int weight;
        const char* face;
    };
    // The weight of the bold case must not appear in the reported name: the family is given, not
    // the style.
    const Case cases[] = {
        {"roman", 0, "DejaVu Sans"},
        {"Roman", 0, "DejaVu Sans"},
        {"Times New Roman", 0, "DejaVu Sans"},
        {"Arial", 0, "DejaVu Sans"},
        {"NoSuchFace", 0, "DejaVu Sans"},
        {"serif", 0, "DejaVu Sans"},  // a generic family is no face
        {"", 0, "DejaVu Sans"},
        {"roman", FW_BOLD, "DejaVu Sans"},
        {"DejaVu Serif", 0, "DejaVu Serif"},
        {"dejavu serif", 0, "DejaVu Serif"},
        {"DejaVu Sans Mono", 0, "DejaVu Sans Mono"},
    };
    Canvas canvas(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        HFONT font = CreateFontA(16, 16, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, 0, c.request);
        HGDIOBJ previous = SelectObject(canvas.dc, font);
        // The buffer starts with other text, so a call that wrote nothing cannot pass for a right
        // answer.
        char face[64] = "unchanged";
        // The returned length does not count the closing zero, so \"DejaVu Sans\" gives 11.
        EXPECT_EQ(static_cast<int>(std::strlen(c.face)), GetTextFaceA(canvas.dc, sizeof face, face));
        EXPECT_STREQ(c.face, face);
        SelectObject(canvas.dc, previous);
        DeleteObject(font);
    }
}

TEST(GdiFace, TheFaceNameIsCutToTheBufferAndAlwaysEnded) {
    Canvas canvas(4, 4);
    HFONT font = CreateFontA(16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "roman");
    HGDIOBJ previous = SelectObject(canvas.dc, font);
    // With no buffer the result does count the closing zero: 11 letters and one more.
    EXPECT_EQ(12, GetTextFaceA(canvas.dc, 0, nullptr));  // the room the name needs
    char face[8];
    // Filling the buffer with a letter shows two things below: a size of 0 writes nothing, and the
    // cut name gets its own closing zero.
    std::memset(face, 'x', sizeof face);
    EXPECT_EQ(0, GetTextFaceA(canvas.dc, 0, face));
    EXPECT_EQ('x', face[0]);
    // Room for five characters takes four letters and the zero, and the result counts the four.
    EXPECT_EQ(4, GetTextFaceA(canvas.dc, 5, face));
    EXPECT_STREQ("Deja", face);
    SelectObject(canvas.dc, previous);
    DeleteObject(font);
}

// The advance of every printable character in the game's font, as Wine's
// GetTextExtentPoint32A gives them: whole pixels, no kerning between them.
TEST_F(GdiText, EachPrintableCharacterAdvancesAsUnderWine) {
    // The entry for a character is at its code less 32, so 'N' (78) is entry 46 and advances by
    // 23.
    const int advances[95] = {
        10, 14, 14, 28, 21, 30, 26, 10, 12, 12, 16, 28, 10, 12, 10, 12, 21, 21, 21, 21, 21, 21, 21, 21,  // ' ' to '7'
        21, 21, 12, 12, 28, 28, 28, 16, 32, 23, 23, 23, 26, 21, 19, 26, 26, 10, 10, 21, 19, 28, 23, 26,  // '8' to 'O'
        19, 26, 23, 21, 21, 23, 23, 32, 23, 21, 23, 12, 12, 12, 28, 16, 16, 21, 21, 19, 21, 21, 12, 21,  // 'P' to 'g'
        21, 10, 10, 19, 10, 32, 21, 21, 21, 21, 14, 16, 12, 21, 19, 26, 19, 19, 16, 21, 12, 21, 28,      // 'h' to '~'
    };
    // The differences are gathered into one string, so a failure lists all wrong characters at
    // once instead of stopping at the first.
    std::string wrong;
    for (int c = 32; c < 127; ++c) {
        const char ch = static_cast<char>(c);
        SIZE size{};
        // A single character is measured by its address with a count of 1; the count ends the
        // text, so no closing zero is needed.
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, &ch, 1, &size));
        if (size.cx != advances[c - 32] || size.cy != 16)
            wrong += std::string(" '") + ch + "' " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
    }
    EXPECT_EQ("", wrong) << "expected the widths in the table, 16 high";

    struct Run {
        const char* text;
        int width;
    };
    // The runs are plain sums of the table: N, E and W give 23 + 21 + 32 = 76. \"AV\" and \"To\"
    // are pairs that fonts often kern, and 46 and 42 are their unkerned sums. The longest line
    // shows the lowest 32-bit number.
    for (Run r : {Run{"NEW", 76}, Run{"MOVES 0", 150}, Run{"MOVES -2147483648", 351}, Run{"AV", 46}, Run{"To", 42}}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, r.text, static_cast<int>(std::strlen(r.text)), &size));
        EXPECT_EQ(r.width, size.cx) << r.text;
        EXPECT_EQ(16, size.cy) << r.text;
    }
}

// Other sizes of the same face: the cell is the em's rounded ascent plus
// descent, so it can come out a pixel short of the height asked for; a width
// stretches every advance from the font's own average width.
TEST(GdiFace, HeightsAndWidthsScaleAsUnderWine) {
    struct Case {
        int height, width, weight;
        const char* face;
        SIZE counter;  // of "MOVES 0"
    };
    // A height of 0 gives the same result as 16. A positive height is that of the whole cell,
    // while a negative one is that of the em alone, so -16 comes out 19 high. Widths of 8, 16 and
    // 32 give 77, 150 and 297, which is not quite double each time because every advance is
    // rounded to whole pixels.
    const Case cases[] = {
        {16, 16, 0, "roman", {150, 16}},
        {16, 0, 0, "roman", {64, 16}},
        {0, 0, 0, "roman", {64, 16}},
        {16, 8, 0, "roman", {77, 16}},
        {16, 32, 0, "roman", {297, 16}},
        {32, 0, 0, "roman", {122, 31}},
        {39, 0, 0, "roman", {150, 39}},
        {46, 0, 0, "roman", {179, 45}},
        {12, 0, 0, "roman", {45, 11}},
        {-16, 16, 0, "roman", {146, 19}},
        {16, 16, FW_BOLD, "roman", {144, 16}},
        {16, 16, 0, "DejaVu Serif", {158, 16}},
        {16, 16, 0, "DejaVu Sans Mono", {112, 16}},
    };
    Canvas canvas(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " by " + std::to_string(c.width));
        HFONT font = CreateFontA(c.height, c.width, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
        HGDIOBJ previous = SelectObject(canvas.dc, font);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "MOVES 0", 7, &size));
        EXPECT_EQ(c.counter.cx, size.cx);
        EXPECT_EQ(c.counter.cy, size.cy);
        // The font is put out of the DC before it is deleted, so the next case begins with the
        // default font again.
        SelectObject(canvas.dc, previous);
        DeleteObject(font);
    }
}

// The game's two lines where the game draws them, over its blue: the ink
// covers exactly the boxes it covers under Wine, and the edges of the strokes
// are Wine's blends.
TEST_F(GdiText, TheGameLinesInkWhereWinesDo) {
    struct Line {
        const char* text;
        int x, y;
        COLORREF colour;
        // Both ends are part of the box, unlike the usual RECT, whose right and bottom are
        // exclusive. The loop below records the last inked column and row in the same way.
        RECT ink;  // inclusive
        struct {
            int x, y;
            COLORREF colour;
        } edges[3];
    };
    // The ink is narrower than the cell. \"NEW\" starts at x = 62 and is 76 wide, so its cell
    // covers columns 62 to 137, and the ink covers 65 to 136. The cell's rows are 198 to 213, and
    // the ink's are 201 to 210.
    const Line lines[] = {
        {"NEW",
         62,
         198,
         RGB(116, 255, 254),
         {65, 201, 136, 210},
         {{65, 201, RGB(0x6d, 0xf0, 0xfe)}, {70, 201, RGB(0x2f, 0x68, 0xfe)}, {68, 205, RGB(0x38, 0x7c, 0xfe)}}},
        {"MOVES 0",
         16,
         218,
         RGB(0, 255, 0),
         {19, 221, 163, 230},
         {{19, 221, RGB(0, 0xf0, 0x68)}, {24, 221, RGB(0, 0x9a, 0xd9)}, {30, 226, RGB(0, 0x68, 0xf0)}}},
    };
    Canvas frame(192, 243);
    // The fixture's font is also selected in its own canvas; unlike a bitmap, a font may be in
    // several DCs at once.
    SelectObject(frame.dc, font);
    SetBkMode(frame.dc, TRANSPARENT);
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        frame.Fill(kBlue);
        SetTextColor(frame.dc, line.colour);
        ASSERT_TRUE(TextOutA(frame.dc, line.x, line.y, line.text, static_cast<int>(std::strlen(line.text))));
        // The box starts inside out, so the first inked pixel sets all four sides. If nothing is
        // drawn it stays at 192, 243, -1, -1 and matches no expected box.
        RECT box{frame.width, frame.height, -1, -1};
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (frame.At(x, y) != kBlue) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        EXPECT_EQ(line.ink.left, box.left);
        EXPECT_EQ(line.ink.top, box.top);
        EXPECT_EQ(line.ink.right, box.right);
        EXPECT_EQ(line.ink.bottom, box.bottom);
        // The box alone would not notice a change in how edges are smoothed, so three pixels of
        // each line are compared exactly.
        for (const auto& e : line.edges) EXPECT_EQ(e.colour, frame.At(e.x, e.y)) << e.x << "," << e.y;
    }
    // The frame lets go of the font here, because TearDown deletes it and takes it out of the
    // fixture's own canvas only.
    SelectObject(frame.dc, GetStockObject(SYSTEM_FONT));
}

TEST_F(GdiText, ModeAndColourSettersReturnThePreviousValues) {
    // The previous mode is the one chosen in SetUp, not the DC's default.
    EXPECT_EQ(TRANSPARENT, SetBkMode(canvas.dc, OPAQUE));
    EXPECT_EQ(OPAQUE, GetBkMode(canvas.dc));
    // A refused mode returns 0, which is neither TRANSPARENT nor OPAQUE, so a caller can tell it
    // from a previous value.
    EXPECT_EQ(0, SetBkMode(canvas.dc, 7));  // not a mode: refused, nothing changes
    EXPECT_EQ(OPAQUE, GetBkMode(canvas.dc));
    EXPECT_EQ(kBlack, SetTextColor(canvas.dc, RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), SetTextColor(canvas.dc, kRed));
    EXPECT_EQ(kRed, GetTextColor(canvas.dc));
}

// ---------------------------------------------------------------- LoadImageA

TEST(GdiImage, LoadsTheTilePictureAsA32BitBitmapWithTheFilesPixels) {
    int width = 0, height = 0;
    std::vector<COLORREF> expected;
    // The expected pixels come from a separate reader in the test support, so the loader is not
    // compared with itself.
    ASSERT_TRUE(ReadBmp24("media/number.bmp", &width, &height, &expected)) << "run from the repository root";

    HBITMAP picture =
        static_cast<HBITMAP>(LoadImageA(nullptr, "media/number.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(nullptr, picture);
    BITMAP info = BitmapInfo(picture);
    EXPECT_EQ(512, info.bmWidth);
    EXPECT_EQ(64, info.bmHeight);
    EXPECT_EQ(32, info.bmBitsPixel);
    // The sizes have to agree before the loop, which uses them to index the expected pixels.
    ASSERT_EQ(width, info.bmWidth);
    ASSERT_EQ(height, info.bmHeight);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ initial = SelectObject(dc, picture);
    ASSERT_NE(nullptr, initial);
    // All wrong pixels are counted but only the first five are printed, so a picture that is wrong
    // throughout does not flood the output.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(dc, x, y) != expected[static_cast<size_t>(y) * width + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(0, wrong);
    SelectObject(dc, initial);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(picture));
}

TEST(GdiImage, AMissingOrNonBitmapFileGivesNull) {
    // Three ways to fail: no such file, a file of another format, and a folder, which has a path
    // but no picture bytes to read.
    for (const char* path : {"media/no-such-picture.bmp", "media/clic.wav", "media"}) {
        EXPECT_EQ(nullptr, LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) << path;
    }
}

// ---------------------------------------------------------------- what only our own platform can show
#ifndef _WIN32

#include "headless.h"

namespace {

// Stands in for a window: it owns the client pixels and notes the reports of change. The DC is
// given the address of these pixels, so the sink has to outlive it.
struct WindowSink {
    host::Pixels client;
    int changes = 0;
    // The end row is not part of the span, so equal values mean that no row has changed.
    int firstRow = 0, endRow = 0;  // the span the last change reported
    void Changed(int first, int end) {
        ++changes;
        firstRow = first;
        endRow = end;
    }
};

}  // namespace

TEST(GdiPlatform, LiveObjectsAreCountedUntilTheyReallyGo) {
    // Counts are compared with this starting value, as objects from elsewhere may be alive
    // already.
    const size_t base = headless::LiveGdiObjects();
    GetStockObject(WHITE_BRUSH);
    GetStockObject(SYSTEM_FONT);
    // Stock objects are not counted, whether or not they have been fetched before.
    EXPECT_EQ(base, headless::LiveGdiObjects());

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    HFONT font = CreateFontA(16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "roman");
    // The DC, the bitmap, the brush and the font make four. The 1x1 bitmap that comes with a DC is
    // not counted.
    EXPECT_EQ(base + 4, headless::LiveGdiObjects());
    SelectObject(dc, bitmap);
    SelectObject(dc, brush);
    SelectObject(dc, font);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(base + 4, headless::LiveGdiObjects());  // all still selected
    // Selecting another brush releases the one marked for deletion, so the count falls by one at
    // this moment and not at the earlier DeleteObject.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(base + 3, headless::LiveGdiObjects());
    // Deleting the DC removes three objects at once: the DC itself, and the bitmap and font that
    // it was the last to hold.
    EXPECT_TRUE(DeleteDC(dc));  // lets go of the bitmap and the font
    EXPECT_EQ(base, headless::LiveGdiObjects());
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(base, headless::LiveGdiObjects());

    HANDLE picture = LoadImageA(nullptr, "media/number.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(base + 1, headless::LiveGdiObjects());
    DeleteObject(picture);
    // A failed load must not leave a half-made bitmap in the count.
    EXPECT_EQ(nullptr, LoadImageA(nullptr, "media/no-such-picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_EQ(base, headless::LiveGdiObjects());
}

TEST(GdiPlatform, ReusedSlotsDoNotReviveOldHandles) {
    HBRUSH first = CreateSolidBrush(kRed);
    ASSERT_TRUE(DeleteObject(first));
    HBRUSH second = CreateSolidBrush(kBlue);  // likely in the same slot
    // If both brushes had the same handle, the stale one would refer to the new brush, and the
    // delete below would destroy an object that its holder still uses.
    EXPECT_NE(first, second);
    EXPECT_FALSE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(second));
}

TEST(GdiPlatform, RefusesPicturesLargerThan64MiBBeforeDecoding) {
    struct Header {
        const char* name;
        int32_t width, height;
    };
    const std::string path = ::testing::TempDir() + "vorlani-huge.bmp";
    const size_t base = headless::LiveGdiObjects();
    for (Header h : {Header{"100000 square", 100000, 100000}, Header{"top-down", 100000, -100000},
                     Header{"just past the limit", 4097, 4096}}) {
        SCOPED_TRACE(h.name);
        // Only the two headers are written, 14 and 40 bytes, with no rows after them. The sizes
        // are merely claimed, so the test needs no large file.
        unsigned char bmp[54] = {'B', 'M'};
        auto put32 = [&](size_t at, uint32_t v) {
            // Numbers are stored low byte first whatever the machine's own order: 4097, which is
            // 0x1001, becomes 01 10 00 00.
            for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        // The fields are, in order, the file size, the start of the rows, the size of the info
        // header, the width and the height. The single bytes after them set one plane and 24 bits.
        put32(2, 54);
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(h.width));
        put32(22, static_cast<uint32_t>(h.height));
        bmp[26] = 1;
        bmp[28] = 24;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bmp, 1, sizeof bmp, file);
        std::fclose(file);
        EXPECT_EQ(nullptr, LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    std::remove(path.c_str());
    EXPECT_EQ(base, headless::LiveGdiObjects());
}

TEST(GdiPlatform, WindowDcDrawsOnTheClientAndReportsEachChange) {
    WindowSink window;
    window.client.width = 6;
    window.client.height = 5;
    window.client.data.assign(30, 0);
    // The callback refers to the local sink, so the DC has to be destroyed before the function
    // ends.
    HDC dc = headless::CreateWindowDC(&window.client, [&](int first, int end) { window.Changed(first, end); });
    ASSERT_NE(nullptr, dc);
    Canvas source(6, 5);
    source.Fill(kBlue);
    Canvas stripe(6, 5);
    stripe.Fill(kBlue);
    // The stripe differs from the plain blue source in one pixel of row 3, so copying it over blue
    // changes exactly that row.
    SetPixel(stripe.dc, 2, 3, kRed);

    struct Step {
        const char* name;
        // True if the step must lead to one report, even when no pixel changes; the repeated
        // BitBlt reports an empty span.
        bool writes;
        int firstRow, endRow;  // the span reported; rows outside it must be as they were
        std::function<void()> run;
    };
    // Pixels of the client are 0x00RRGGBB.
    const Step steps[] = {
        {"BitBlt", true, 0, 5,
         [&] {
             EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 5, source.dc, 0, 0, SRCCOPY));
             EXPECT_EQ(0x0000FFu, window.client.data[4]);
         }},
        {"the same BitBlt again", true, 0, 0, [&] { EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 5, source.dc, 0, 0, SRCCOPY)); }},
        {"BitBlt that changes one row", true, 3, 4,
         [&] {
             EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 5, stripe.dc, 0, 0, SRCCOPY));
             // Row 3, column 2 of a client 6 pixels wide.
             EXPECT_EQ(0xFF0000u, window.client.data[3 * 6 + 2]);
         }},
        {"BitBlt lower down", true, 3, 4, [&] { EXPECT_TRUE(BitBlt(dc, 0, 1, 6, 4, source.dc, 0, 0, SRCCOPY)); }},
        {"Rectangle", true, 1, 4,
         [&] {
             EXPECT_TRUE(Rectangle(dc, 0, 1, 3, 4));
             // Index 6 is the first pixel of row 1, on the black outline. Index 13, checked next,
             // is row 2, column 1, the one place inside the outline, and it has the white of the
             // default brush.
             EXPECT_EQ(0x000000u, window.client.data[6]);
             EXPECT_EQ(0xFFFFFFu, window.client.data[2 * 6 + 1]);
         }},
        {"the BitBlt before again, over the Rectangle", true, 1, 4,
         [&] {
             EXPECT_TRUE(BitBlt(dc, 0, 1, 6, 4, source.dc, 0, 0, SRCCOPY));
             EXPECT_EQ(0x0000FFu, window.client.data[6]);
             EXPECT_EQ(0x0000FFu, window.client.data[2 * 6 + 1]);
         }},
        {"SetPixel", true, 4, 5,
         [&] {
             SetPixel(dc, 5, 4, kRed);
             EXPECT_EQ(0xFF0000u, window.client.data[4 * 6 + 5]);
         }},
        {"TextOutA", true, 0, 5, [&] { EXPECT_TRUE(TextOutA(dc, 0, 0, "N", 1)); }},
        {"SetPixel outside", false, 0, 0, [&] { SetPixel(dc, 6, 0, kRed); }},
        {"BitBlt of nothing", false, 0, 0, [&] { EXPECT_TRUE(BitBlt(dc, 6, 0, 2, 2, source.dc, 0, 0, SRCCOPY)); }},
        {"GetPixel", false, 0, 0, [&] { GetPixel(dc, 1, 1); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = window.changes;
        // A copy and not a reference, since the step draws into the same vector.
        const std::vector<uint32_t> was = window.client.data;
        s.run();
        // Exactly one report for each drawing call: several would mean that it was reported in
        // pieces, and none that the window would not be refreshed.
        EXPECT_EQ(before + (s.writes ? 1 : 0), window.changes);
        if (!s.writes) continue;
        const bool empty = window.firstRow >= window.endRow;
        if (s.firstRow == s.endRow) {
            EXPECT_TRUE(empty) << window.firstRow << ".." << window.endRow;
        } else {
            EXPECT_EQ(s.firstRow, window.firstRow);
            EXPECT_EQ(s.endRow, window.endRow);
        }
        for (int y = 0; y < 5; ++y) {
            // Rows inside the reported span may differ, and the rest must be as they were. This
            // catches a span that is too small, which would leave changed rows off the screen.
            if (!empty && y >= window.firstRow && y < window.endRow) continue;
            for (int x = 0; x < 6; ++x) EXPECT_EQ(was[y * 6 + x], window.client.data[y * 6 + x]) << x << "," << y;
        }
    }

    // A window DC takes no bitmap, and makes 32-bit ones.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(32, BitmapInfo(bitmap).bmBitsPixel);
    // The window DC is tied to the client's pixels, so a bitmap cannot take their place and the
    // selection is refused.
    EXPECT_EQ(nullptr, SelectObject(dc, bitmap));
    DeleteObject(bitmap);

    headless::DestroyWindowDC(dc);
    // The handle is dead although the pixels it drew on still exist, so reading and drawing
    // through it must both fail.
    EXPECT_EQ(CLR_INVALID, GetPixel(dc, 0, 0));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, source.dc, 0, 0, SRCCOPY));
}

TEST(GdiPlatform, ScreenDcHasNoPixelsButDrawingOnItSucceeds) {
    // Without a client picture the DC has nowhere to store pixels. Drawing is accepted and has no
    // visible effect, while GetPixel has nothing to return and gives CLR_INVALID.
    HDC screen = headless::CreateWindowDC(nullptr);
    ASSERT_NE(nullptr, screen);
    EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10));
    EXPECT_TRUE(TextOutA(screen, 0, 0, "N", 1));
    EXPECT_EQ(CLR_INVALID, GetPixel(screen, 0, 0));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 3);
    // Bitmaps made from this DC are still 32 bits deep, which the helpers above rely on when they
    // create theirs from the screen.
    EXPECT_EQ(32, BitmapInfo(bitmap).bmBitsPixel);
    DeleteObject(bitmap);
    headless::DestroyWindowDC(screen);
    EXPECT_FALSE(Rectangle(screen, 0, 0, 10, 10));
}

#endif
