// Deferred drawing changes no pixel: random scripts of frames, each mostly
// the last one again with a change here and there, run once with gdi32
// deferring what repeats and once drawing every call at once, and every
// pixel read along the way compared.
//
// A frame is what the game's is: a cover of the surface, copies from a
// source surface, pixels, rectangles and texts, then a copy to a window.
// Between and inside frames the scripts also do what the game doesn't: read
// a pixel, copy from the surface drawn on to another, draw on the surface a
// frame copies from, copy a surface onto itself or from the window, select
// another bitmap, delete a bitmap or a font a frame used, cover with a hollow
// brush, draw on two surfaces in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"
#include "support.h"

namespace {

enum class Call {
    Cover,      // a brush made for the call, a Rectangle over the whole surface, the brush deleted
    Rectangle,  // with a chosen pen and brush
    Copy,       // BitBlt from a surface or the window
    Pixel,      // SetPixel
    Text,       // a font, a mode and a colour, then TextOutA
    Read,       // GetPixel
    Present,    // BitBlt of a surface to the window, whose pixels are then read
    Reselect,   // the surface's DC takes the spare bitmap, which takes the DC's
    NewBitmap,  // the surface's DC takes a fresh bitmap; the old one is deleted
    NewFont,    // a font is deleted and made again, another size
};

struct Step {
    Call call;
    int surface;  // 0 and 2: drawn on like a back buffer; 1: a source like the tile sheet
    int a, b, c, d, e, f, g;
};

// What a script holds: three surfaces, a spare bitmap, a window, two fonts.
const int kSizes[3][2] = {{40, 30}, {24, 16}, {20, 20}};
const int kWindowW = 36, kWindowH = 28;
// The last two the same length, as the counter's digits are from one move
// to the next. A text step whose number a change has moved past either end
// draws an empty text.
const char* const kTexts[] = {"NEW", "MOVES 0", "MOVES 12", "Ag", "W", "8"};
const int kTextCount = sizeof kTexts / sizeof kTexts[0];
const char* TextOf(int n) { return n >= 0 && n < kTextCount ? kTexts[n] : ""; }

class Machine {
  public:
    explicit Machine(bool defer) {
        headless::DeferDrawing(defer);
        window.width = kWindowW;
        window.height = kWindowH;
        window.data.assign(kWindowW * kWindowH, 0);
        windowDc = headless::CreateWindowDC(&window, [](int, int) {});
        for (int i = 0; i < 3; ++i) {
            dc[i] = CreateCompatibleDC(nullptr);
            initial[i] = SelectObject(dc[i], CreateCompatibleBitmap(windowDc, kSizes[i][0], kSizes[i][1]));
        }
        spare = CreateCompatibleBitmap(windowDc, kSizes[0][0], kSizes[0][1]);
        brush = CreateSolidBrush(RGB(200, 0, 0));
        for (int i = 0; i < 2; ++i) font[i] = MakeFont(i, 0);
    }
    ~Machine() {
        for (int i = 0; i < 3; ++i) {
            HGDIOBJ held = SelectObject(dc[i], initial[i]);
            SelectObject(dc[i], GetStockObject(SYSTEM_FONT));
            SelectObject(dc[i], GetStockObject(WHITE_BRUSH));
            SelectObject(dc[i], GetStockObject(BLACK_PEN));
            DeleteDC(dc[i]);
            DeleteObject(held);
        }
        DeleteObject(spare);
        DeleteObject(brush);
        for (HFONT f : font) DeleteObject(f);
        headless::DestroyWindowDC(windowDc);
        headless::DeferDrawing(true);
    }

    void Do(const Step& s) {
        HDC to = dc[s.surface];
        const int w = kSizes[s.surface][0], h = kSizes[s.surface][1];
        switch (s.call) {
            case Call::Cover: {
                HBRUSH fill = CreateSolidBrush(Colour(s.a));
                HGDIOBJ held = SelectObject(to, s.b == 2 ? GetStockObject(NULL_BRUSH) : fill);
                const int grow = s.b == 1 ? 3 : 0;  // past the edges, or exactly the surface
                Rectangle(to, -grow, -grow, w + grow, h + grow);
                SelectObject(to, held);
                DeleteObject(fill);
                break;
            }
            case Call::Rectangle: {
                HGDIOBJ b = s.f == 0 ? brush : GetStockObject(s.f == 1 ? NULL_BRUSH : BLACK_BRUSH);
                HGDIOBJ heldBrush = SelectObject(to, b);
                HGDIOBJ heldPen = SelectObject(to, GetStockObject(s.g ? WHITE_PEN : BLACK_PEN));
                Rectangle(to, s.a, s.b, s.c, s.d);
                SelectObject(to, heldBrush);
                SelectObject(to, heldPen);
                break;
            }
            case Call::Copy: {
                HDC from = s.f == 3 ? windowDc : dc[s.f];
                BitBlt(to, s.a, s.b, s.c, s.d, from, s.e, s.g, SRCCOPY);
                break;
            }
            case Call::Pixel: SetPixel(to, s.a, s.b, Colour(s.c)); break;
            case Call::Text: {
                SelectObject(to, font[s.e & 1]);
                SetBkMode(to, s.f ? OPAQUE : TRANSPARENT);
                SetTextColor(to, Colour(s.c));
                const char* text = TextOf(s.d);
                TextOutA(to, s.a, s.b, text, static_cast<int>(std::strlen(text)));
                break;
            }
            case Call::Read: reads.push_back(GetPixel(to, s.a % w, s.b % h)); break;
            case Call::Present:  // the window's pixels read as GetPixel gives them, COLORREFs
                BitBlt(windowDc, s.a, s.b, w, h, to, 0, 0, SRCCOPY);
                for (uint32_t p : window.data) reads.push_back((p & 0xFF000000) | RGB(p >> 16, p >> 8, p));
                break;
            case Call::Reselect: spare = static_cast<HBITMAP>(SelectObject(to, spare)); break;
            case Call::NewBitmap: DeleteObject(SelectObject(to, CreateCompatibleBitmap(windowDc, w, h))); break;
            case Call::NewFont: {
                const int i = s.a & 1;
                for (HDC d : dc)
                    if (GetCurrentObject(d, OBJ_FONT) == font[i]) SelectObject(d, GetStockObject(SYSTEM_FONT));
                DeleteObject(font[i]);
                font[i] = MakeFont(i, s.b % 7);
                break;
            }
        }
    }

    // Every pixel of every surface, after the script.
    void ReadAll() {
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < kSizes[i][1]; ++y)
                for (int x = 0; x < kSizes[i][0]; ++x) reads.push_back(GetPixel(dc[i], x, y));
    }

    std::vector<uint32_t> reads;

  private:
    static int Index(int n, int count) { return (n % count + count) % count; }
    static COLORREF Colour(int n) {
        static const COLORREF colours[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(254, 255, 116),
                                           RGB(255, 0, 0), RGB(0, 0, 0),   RGB(255, 255, 255)};
        return colours[Index(n, 6)];
    }
    static HFONT MakeFont(int i, int size) {
        return CreateFontA(i ? 12 + size : 16, i ? 0 : 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "roman");
    }

    host::Pixels window;
    HDC windowDc = nullptr;
    HDC dc[3] = {};
    HGDIOBJ initial[3] = {};
    HBITMAP spare = nullptr;
    HBRUSH brush = nullptr;
    HFONT font[2] = {};
};

// A step of the kind a frame draws, on surface 0 or 2.
Step Drawing(std::mt19937& rng, int surface) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int w = kSizes[surface][0], h = kSizes[surface][1];
    switch (in(0, 9)) {
        case 0:
        case 1: {
            const int x = in(-6, w), y = in(-6, h);
            return Step{Call::Rectangle, surface, x, y, x + in(0, 14), y + in(0, 12), 0, in(0, 2), in(0, 1)};
        }
        case 2:
        case 3:
        case 4: {
            const int source = in(0, 9) == 0 ? (in(0, 1) ? surface : 3) : 1;  // now and then itself or the window
            return Step{Call::Copy, surface,    in(-8, w), in(-8, h), in(1, 16),
                        in(1, 16),  in(-4, 20), source,    in(-4, 12)};
        }
        case 5:
        case 6: return Step{Call::Pixel, surface, in(-1, w), in(-1, h), in(0, 5), 0, 0, 0, 0};
        default:
            return Step{Call::Text, surface,  in(-20, w), in(-10, h), in(0, 5), in(0, kTextCount - 1),
                        in(0, 1),   in(0, 3), 0};
    }
}

// A step a frame of the game never makes.
Step Other(std::mt19937& rng) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (in(0, 8)) {
        case 0:
        case 1: return Step{Call::Read, in(0, 2), in(0, 99), in(0, 99), 0, 0, 0, 0, 0};
        case 2: return Step{Call::Copy, 2, in(-5, 10), in(-5, 10), in(5, 30), in(5, 30), in(-3, 10), 0, in(-3, 10)};
        case 3: return Step{Call::Pixel, 1, in(0, 23), in(0, 15), in(0, 5), 0, 0, 0, 0};  // onto the source
        case 4: return Step{Call::Cover, 1, in(0, 5), in(0, 1), 0, 0, 0, 0, 0};
        case 5: return Step{Call::Reselect, 0, 0, 0, 0, 0, 0, 0, 0};
        case 6: return Step{Call::NewBitmap, in(0, 2), 0, 0, 0, 0, 0, 0, 0};
        case 7: return Step{Call::NewFont, 0, in(0, 1), in(0, 6), 0, 0, 0, 0, 0};
        default: return Step{Call::Cover, in(0, 1) ? 0 : 2, in(0, 5), 2, 0, 0, 0, 0, 0};  // a hollow brush: no cover
    }
}

// A script: the source painted once, then frames that mostly repeat the
// last, each with a change now and then, some kept for the frames after.
std::vector<Step> Script(unsigned seed) {
    std::mt19937 rng(seed);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Step> script;
    // Half the sources start covered, the other half are drawn on at once.
    if (seed % 2) script.push_back(Step{Call::Cover, 1, in(0, 5), 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 30; ++i) script.push_back(Step{Call::Pixel, 1, in(0, 23), in(0, 15), in(0, 5), 0, 0, 0, 0});
    std::vector<Step> frame{Step{Call::Cover, 0, in(0, 5), in(0, 1), 0, 0, 0, 0, 0}};
    for (int i = in(2, 12); i > 0; --i) frame.push_back(Drawing(rng, 0));
    for (int n = 0; n < 40; ++n) {
        std::vector<Step> now = frame;
        const int change = in(0, 9);
        if (change >= 4) {
            const size_t at = static_cast<size_t>(in(0, static_cast<int>(now.size())));
            if (change == 4 && now.size() > 1) {
                now.erase(now.begin() + static_cast<std::ptrdiff_t>(std::max<size_t>(at, 1) - 1));
            } else if (change == 5) {
                now.insert(now.begin() + static_cast<std::ptrdiff_t>(at), Other(rng));
            } else if (change == 6 && at > 0) {  // one argument of one call
                Step& s = now[at - 1];
                int* fields[] = {&s.a, &s.b, &s.c, &s.d};
                *fields[in(0, 3)] += in(0, 1) ? 1 : -1;
            } else if (change == 8) {  // the source drawn on after a copy from it, and the frame's colour changed
                for (size_t k = 1; k < now.size(); ++k) {
                    const Step& copy = now[k];
                    if (copy.call != Call::Copy || copy.f != 1) continue;
                    // A pixel the copy read; its first one where a change left it no width or height.
                    const int x = std::clamp(copy.e + in(0, std::max(copy.c, 1) - 1), 0, 23);
                    const int y = std::clamp(copy.g + in(0, std::max(copy.d, 1) - 1), 0, 15);
                    const Step writes[] = {Step{Call::Pixel, 1, x, y, in(0, 5), 0, 0, 0, 0}, Drawing(rng, 1)};
                    now.insert(now.begin() + static_cast<std::ptrdiff_t>(k) + 1, writes, writes + 2);
                    ++now[0].a;
                    break;
                }
            } else if (change == 7) {  // the other surface drawn on too, in turn
                std::vector<Step> other{Step{Call::Cover, 2, in(0, 5), 0, 0, 0, 0, 0, 0}};
                for (int i = in(1, 6); i > 0; --i) other.push_back(Drawing(rng, 2));
                now.insert(now.begin() + static_cast<std::ptrdiff_t>(at), other.begin(), other.end());
            } else {
                now.insert(now.begin() + static_cast<std::ptrdiff_t>(std::max<size_t>(at, 1)), Drawing(rng, 0));
            }
            if (in(0, 2) == 0) frame = now;  // kept
        }
        script.insert(script.end(), now.begin(), now.end());
        if (in(0, 7) != 0) script.push_back(Step{Call::Present, 0, in(-2, 0), in(-2, 0), 0, 0, 0, 0, 0});
        if (in(0, 9) == 0) script.push_back(Step{Call::Present, 2, 0, 0, 0, 0, 0, 0, 0});
    }
    return script;
}

// 300 scripts; VORLANI_DEFERRAL_SEEDS=N runs N once, to look further (a
// seed's script is the same on every run).
unsigned SeedCount() {
    const char* text = std::getenv("VORLANI_DEFERRAL_SEEDS");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<unsigned>(n) : 300;
}

std::vector<uint32_t> Reads(const std::vector<Step>& script, bool defer) {
    Machine machine(defer);
    for (const Step& s : script) machine.Do(s);
    machine.ReadAll();
    return machine.reads;
}

}  // namespace

TEST(GdiDeferral, EveryPixelReadIsTheSameAsWithoutDeferral) {
    headless::Reset();
    const size_t objects = headless::LiveGdiObjects();
    int differ = 0;
    const unsigned seeds = SeedCount();
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const std::vector<Step> script = Script(seed);
        const std::vector<uint32_t> deferred = Reads(script, true), direct = Reads(script, false);
        ASSERT_EQ(direct.size(), deferred.size()) << "seed " << seed;
        for (size_t i = 0; i < direct.size(); ++i)
            if (direct[i] != deferred[i]) {
                ADD_FAILURE() << "seed " << seed << ": read " << i << " of " << direct.size() << " is "
                              << testing_support::ColourText(deferred[i]) << ", drawn at once "
                              << testing_support::ColourText(direct[i]);
                ++differ;
                break;
            }
        if (differ >= 3) break;
    }
    EXPECT_EQ(objects, headless::LiveGdiObjects());
}

// The game's own frame, the one the scripts above vary: drawn again, it
// leaves the window as it was and reports no row changed.
TEST(GdiDeferral, ARepeatedFrameReportsNoChangedRow) {
    headless::Reset();
    struct Sink {
        int calls = 0, first = 0, end = 0;
    } sink;
    host::Pixels client;
    client.width = 30;
    client.height = 20;
    client.data.assign(600, 0);
    HDC window = headless::CreateWindowDC(&client, [&](int firstRow, int endRow) {
        ++sink.calls;
        sink.first = firstRow;
        sink.end = endRow;
    });
    HDC back = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, 32, 24);
    HGDIOBJ initial = SelectObject(back, bitmap);
    auto frame = [&](COLORREF dot) {
        HBRUSH fill = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ held = SelectObject(back, fill);
        Rectangle(back, 0, 0, 32, 24);
        SelectObject(back, held);
        DeleteObject(fill);
        for (int x = 0; x < 20; ++x) SetPixel(back, x, 15, RGB(0, 255, 0));
        SetPixel(back, 5, 7, dot);
        BitBlt(window, 0, 0, 32, 24, back, 0, 0, SRCCOPY);
    };
    struct Frame {
        const char* name;
        COLORREF dot;
        int first, end;  // the rows reported (equal: none)
    };
    const Frame frames[] = {
        {"the first: all but the outline's top row", RGB(255, 0, 0), 1, 20},
        {"the same", RGB(255, 0, 0), 0, 0},
        {"the same again", RGB(255, 0, 0), 0, 0},
        {"one pixel other", RGB(0, 0, 0), 7, 8},
        {"the same as that", RGB(0, 0, 0), 0, 0},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const int before = sink.calls;
        frame(f.dot);
        EXPECT_EQ(before + 1, sink.calls);
        EXPECT_EQ(f.first == f.end, sink.first >= sink.end);
        if (f.first != f.end) {
            EXPECT_EQ(f.first, sink.first);
            EXPECT_EQ(f.end, sink.end);
        }
        EXPECT_EQ(f.dot == RGB(255, 0, 0) ? 0x00FF0000u : 0u, client.data[7 * 30 + 5]);
        EXPECT_EQ(0x0000FF00u, client.data[15 * 30 + 19]);
    }
    SelectObject(back, initial);
    DeleteDC(back);
    DeleteObject(bitmap);
    headless::DestroyWindowDC(window);
}
