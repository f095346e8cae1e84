// The page's glyphs are prepared only for the characters their list gives
// (web/font-characters.txt); any other would draw nothing there. A whole run that makes every text the game draws:
// moves, a count with a minus sign and every digit, a win, NEW, and the count dealt anew.
#include "game_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "font_characters.h"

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

TEST(PageFont, HoldsEveryCharacterTheGameDrawsAndNoMore) {
    std::ifstream in(VORLANI_FONT_CHARACTERS, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << VORLANI_FONT_CHARACTERS;
    const std::set<unsigned char> listed =
        font_characters::Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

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

    std::set<unsigned char> drawn, missing;
    for (const headless::Call& call : headless::Calls())
        if (call.name == "TextOutA")
            for (unsigned char c : call.text) (listed.count(c) ? drawn : missing).insert(c);
    EXPECT_TRUE(missing.empty()) << "drawn, but the page's glyphs are not prepared for them:" << Printed(missing);
    std::set<unsigned char> unused;
    for (unsigned char c : listed)
        if (!drawn.count(c)) unused.insert(c);
    EXPECT_TRUE(unused.empty()) << "prepared for the page, but never drawn:" << Printed(unused);
}

}  // namespace
