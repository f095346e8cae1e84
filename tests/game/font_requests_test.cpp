// The page draws its text with glyphs the build prepared for each font
// request the list gives (web/font-requests.txt); a request it lacks would
// draw no text at all. A whole run that plays every screen the game has
// (moves, a win, NEW and the new deal) and asks for each font the game makes.
#include "game_fixture.h"

#include <fstream>
#include <set>
#include <string>

namespace {

using namespace game_test;

TEST(PageGlyphs, HoldEveryFontTheGameAsksForAndNoMore) {
    std::ifstream in(VORLANI_FONT_REQUESTS, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << VORLANI_FONT_REQUESTS;
    std::set<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') listed.insert(line);

    constexpr uint32_t kOneMoveFromSolved = 188244;  // deals 1 2 3 / 4 5 6 / 7 9 8
    RunResult run = RunGame(kOneMoveFromSolved, [&](int frame) {
        if (frame % 2 == 0) {
            headless::ReleaseButton(VK_LBUTTON);
            return;
        }
        if (frame == 1) {
            board_cells::MoveMouseTo(8);  // tile 8, beside the blank: the winning move
        } else if (frame == 3) {
            headless::MoveMouse(90, 205);  // NEW
        } else if (frame < 21) {
            board_cells::MoveMouseTo(frame / 2 % 9);  // the cells of the new deal in turn, some of them moves
        } else {
            headless::RequestClose();
            return;
        }
        headless::PressButton(VK_LBUTTON);
    });
    ASSERT_TRUE(run.exited);

    std::set<std::string> asked;
    for (const headless::Call& call : headless::Calls())
        if (call.name == "CreateFontA") asked.insert(call.text);
    EXPECT_FALSE(asked.empty()) << "the run made no font";
    for (const std::string& request : asked)
        EXPECT_TRUE(listed.count(request))
            << "the game asks for the font \"" << request << "\", which the page's glyphs are not prepared for";
    for (const std::string& request : listed)
        EXPECT_TRUE(asked.count(request))
            << "the page's glyphs are prepared for \"" << request << "\", which the game never asks for";
}

}  // namespace
