// The page draws its text with glyphs the build prepared for each font
// request one list gives (web/font-requests.txt) and each character the other
// gives (web/font-characters.txt); a request the glyphs lack would draw no
// text at all, a character they lack would be left out. A whole run that
// makes every text the game draws: moves, a count with a minus sign and every
// digit, a win, NEW, and the count dealt anew.
#include "game_fixture.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "glyph_lists.h"

namespace {

using namespace game_test;

std::string Printed(const std::set<unsigned char>& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", b);
        out += hex;
        if (b >= 0x20 && b < 0x7F) out += std::string("'") + static_cast<char>(b) + "'";
    }
    return out;
}

TEST(PageGlyphs, AreThoseOfEveryFontAndCharacterTheGameDrawsAndNoMore) {
    const std::vector<std::string> requestLines = glyph_lists::Lines(VORLANI_FONT_REQUESTS);
    const std::set<std::string> listedRequests(requestLines.begin(), requestLines.end());
    const std::set<unsigned char> listedCharacters = glyph_lists::Characters(VORLANI_FONT_CHARACTERS);
    ASSERT_FALSE(listedRequests.empty()) << "cannot read " << VORLANI_FONT_REQUESTS;
    ASSERT_FALSE(listedCharacters.empty()) << "cannot read " << VORLANI_FONT_CHARACTERS;

    constexpr uint32_t kOneMoveFromSolved = 188244;  // deals 1 2 3 / 4 5 6 / 7 9 8
    bool won = false, dealtAnew = false;
    RunResult run = RunGame(kOneMoveFromSolved, [&](int frame) {
        if (frame == 2) won = gameState.solved && gameState.moveCount == -1234567890;
        if (frame == 4) dealtAnew = !gameState.solved && gameState.moveCount == 0;
        if (frame % 2 == 0) {
            headless::ReleaseButton(VK_LBUTTON);
            return;
        }
        if (frame == 1) {
            gameState.moveCount = -1234567891;
            board_cells::MoveMouseTo(8);  // tile 8, beside the blank: the winning move, "MOVES -1234567890"
        } else if (frame == 3) {
            headless::MoveMouse(90, 205);  // NEW
        } else if (frame < 59) {
            board_cells::MoveMouseTo(frame / 2 % 9);  // every cell of the new deal in turn, some of them moves
        } else {
            headless::RequestClose();
            return;
        }
        headless::PressButton(VK_LBUTTON);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(won) << "the first move wins";
    EXPECT_TRUE(dealtAnew) << "NEW deals again";
    EXPECT_GT(gameState.moveCount, 0) << "and the new deal takes moves";

    std::set<std::string> asked;
    std::set<unsigned char> drawn, missing;
    for (const headless::Call& call : headless::Calls()) {
        if (call.name == "CreateFontA") asked.insert(call.text);
        if (call.name == "TextOutA")
            for (unsigned char c : call.text) (listedCharacters.count(c) ? drawn : missing).insert(c);
    }

    EXPECT_FALSE(asked.empty()) << "the run made no font";
    for (const std::string& request : asked)
        EXPECT_TRUE(listedRequests.count(request))
            << "the game asks for the font \"" << request << "\", which the page's glyphs are not prepared for";
    for (const std::string& request : listedRequests)
        EXPECT_TRUE(asked.count(request))
            << "the page's glyphs are prepared for \"" << request << "\", which the game never asks for";

    EXPECT_TRUE(missing.empty()) << "drawn, but the page's glyphs are not prepared for them:" << Printed(missing);
    std::set<unsigned char> unused;
    for (unsigned char c : listedCharacters)
        if (!drawn.count(c)) unused.insert(c);
    EXPECT_TRUE(unused.empty()) << "prepared for the page, but never drawn:" << Printed(unused);
}

}  // namespace
