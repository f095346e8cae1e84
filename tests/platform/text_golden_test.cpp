// The game's two text lines in a whole frame, pixel for pixel against a
// picture kept in tests/golden/: the label "NEW" at (62, 198) and the counter
// "MOVES 0" at (16, 218). The picture is the one Wine's gdi32 draws; the
// end-to-end tests hold both programs' screens to it too.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "support.h"

namespace {

using namespace game_test;

const char kGolden[] = "tests/golden/text_lines.txt";
// Where a frame that differs is written, in the golden picture's form: the
// build's own folder (VORLANI_TEST_OUTPUT_DIR, tests/cases.cmake), so that
// builds and checkouts side by side keep theirs apart.

// A picture of a client rectangle: one character per pixel, with a legend.
struct Golden {
    int x0 = 0, y0 = 0;
    std::map<char, uint32_t> colours;  // 0xRRGGBB
    std::vector<std::string> rows;
    bool ok = false;
};

Golden Read(const char* path) {
    Golden g;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (line.empty() || line[0] == '#') continue;
        if (word == "origin") {
            words >> g.x0 >> g.y0;
        } else if (word == "colour") {
            std::string key, hex;
            words >> key >> hex;
            if (key.size() == 1) g.colours[key[0]] = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        } else {
            g.rows.push_back(line);
        }
    }
    g.ok = !g.rows.empty() && !g.colours.empty();
    return g;
}

// The same rectangle of `screen`, written in the golden picture's form.
void Write(const std::string& path, const host::Pixels& screen, int x0, int y0, int columns, int rows) {
    // The background and the two colours keep a sign of their own; blends get letters in colour order.
    std::map<uint32_t, char> keys = {{kBlue, '.'}, {kLabel, '@'}, {kGreen, '%'}};
    for (int y = y0; y < y0 + rows; ++y)
        for (int x = x0; x < x0 + columns; ++x) keys.emplace(ScreenAt(screen, x, y), 0);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t next = 0;
    for (auto& [colour, key] : keys)
        if (key == 0) key = letters[next++ % letters.size()];
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fprintf(f,
                 "# The first frame's text below the board: the label \"NEW\" at (62, 198) in 0xfeff74 and the\n"
                 "# counter \"MOVES 0\" at (16, 218) in 0x00ff00 over the blue, as Wine draws them. One character\n"
                 "# per pixel from `origin` (client x, y); each colour line gives a character's 0xRRGGBB.\n"
                 "# Written by text_golden_test.cpp from the frame it saw.\n");
    std::fprintf(f, "origin %d %d\n", x0, y0);
    for (const auto& [colour, key] : keys) std::fprintf(f, "colour %c %06x\n", key, colour);
    for (int y = y0; y < y0 + rows; ++y) {
        std::string row;
        for (int x = x0; x < x0 + columns; ++x) row += keys[ScreenAt(screen, x, y)];
        std::fprintf(f, "%s\n", row.c_str());
    }
    std::fclose(f);
}

TEST(TextGolden, TheFirstFramesLabelAndCounterArePixelForPixelThePicture) {
    const Golden golden = Read(kGolden);
    ASSERT_TRUE(golden.ok) << "cannot read " << kGolden;
    host::Pixels first;
    RunGame(12345, [&](int frame) {
        if (frame == 1) {
            first = headless::Screen();
            headless::RequestClose();
        }
    });
    ASSERT_EQ(first.width, 192);
    ASSERT_EQ(first.height, 243);

    const int columns = static_cast<int>(golden.rows[0].size()), rows = static_cast<int>(golden.rows.size());
    ASSERT_LE(golden.x0 + columns, first.width);
    ASSERT_LE(golden.y0 + rows, first.height);
    int differing = 0;
    std::string where;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto want = golden.colours.find(golden.rows[r][c]);
            ASSERT_NE(want, golden.colours.end()) << "a character with no colour in " << kGolden;
            const uint32_t shown = ScreenAt(first, golden.x0 + c, golden.y0 + r);
            if (shown == want->second) continue;
            if (++differing <= 5)
                where += " (" + std::to_string(golden.x0 + c) + ", " + std::to_string(golden.y0 + r) + ") " +
                         testing_support::PixelColourText(shown) + ", not " +
                         testing_support::PixelColourText(want->second) + ";";
        }
    if (differing > 0) {
        const std::string actual = VORLANI_TEST_OUTPUT_DIR "/text_lines.actual.txt";
        Write(actual, first, golden.x0, golden.y0, columns, rows);
        ADD_FAILURE() << differing << " of " << columns * rows << " pixels differ from " << kGolden << ":" << where
                      << " the frame's picture is in " << actual;
    }
}

}  // namespace
