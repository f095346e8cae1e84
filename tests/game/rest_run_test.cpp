// The platform's rest changes nothing a player sees, hears or does: the same
// scripted input at the same clock times, played through whole runs of the
// program with the rest and without it, gives the same frames, sounds,
// messages and exit, pass for pass, but for the passes the rest left out,
// each one a frame like the one before with nothing taken but the paint.
#include <cstdint>
#include <vector>

#include "game_fixture.h"

namespace {

using namespace game_test;

constexpr uint32_t kSeed = 12345;  // deals 4 3 1 / 5 6 9 / 8 7 2: the blank in cell 5

// One pass of the loop, from the message it took to the next one.
struct Pass {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<uint64_t> frames;  // each frame presented, as a digest of the screen
    size_t sounds = 0;             // sounds asked for
    bool operator==(const Pass& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam && frames == o.frames &&
               sounds == o.sounds;
    }
};

struct Played {
    std::vector<Pass> passes;
    std::vector<headless::SoundCall> sounds;
    program_run::Ending ending;
    uint32_t clockAtEnd = 0;
};

uint64_t Digest(const host::Pixels& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels.data) h = (h ^ p) * 1099511628211ull;
    return h;
}

// A press at a clock time, after a rest of seconds, held for some frames or
// for some time. The times are on the loop's beat (the clock moves 10 ms a
// pass while no button is down), so that both runs take each input in at
// the same clock: off the beat the rested run takes it up to 10 ms sooner,
// as its rest ends at the input itself. While a button is held each frame
// takes a millisecond, so that a hold by the clock ends.
struct Press {
    uint32_t at;           // ms after the start
    int x, y;              // client position
    int frames;            // frames it is held for; 0: only a move, or a hold by time
    uint32_t heldMs = 0;   // or how long it is held
    bool outside = false;  // the pointer leaves the window for (x, y) first, and the press is there
};

Played Play(bool rest, const std::vector<Press>& script, uint32_t closeAt) {
    headless::Reset();
    headless::SetClock(kSeed);
    headless::RestWhenIdle(rest);
    Played run;
    int releaseAt = -1;    // the present count at which the held button goes up
    bool holding = false;  // a button is held
    for (const Press& p : script) {
        headless::At(kSeed + p.at, [p, &releaseAt, &holding] {
            headless::MoveMouse(p.x, p.y);
            if (p.frames == 0 && p.heldMs == 0) return;
            holding = true;
            if (p.outside)
                headless::PressButtonOutside(VK_LBUTTON);
            else
                headless::PressButton(VK_LBUTTON);
            if (p.frames) releaseAt = headless::PresentCount() + p.frames;
        });
        if (p.heldMs)
            headless::At(kSeed + p.at + p.heldMs, [p, &holding] {
                holding = false;
                if (p.outside)
                    headless::ReleaseButtonOutside(VK_LBUTTON);
                else
                    headless::ReleaseButton(VK_LBUTTON);
            });
    }
    headless::At(kSeed + closeAt, [] { headless::RequestClose(); });
    headless::OnPresent([&] {
        if (!run.passes.empty()) run.passes.back().frames.push_back(Digest(headless::Screen()));
        if (headless::PresentCount() == releaseAt) {
            headless::ReleaseButton(VK_LBUTTON);
            holding = false;
        }
        if (holding) headless::SetClock(headless::Clock() + 1);
    });
    size_t soundsSeen = 0;
    headless::OnMessage([&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (!run.passes.empty()) run.passes.back().sounds = headless::Sounds().size() - soundsSeen;
        soundsSeen = headless::Sounds().size();
        run.passes.push_back(Pass{message, wParam, lParam, {}, 0});
    });
    run.ending = program_run::RunProgram();
    if (!run.passes.empty()) run.passes.back().sounds = headless::Sounds().size() - soundsSeen;
    run.sounds = headless::Sounds();
    run.clockAtEnd = headless::Clock();
    headless::Reset();
    return run;
}

// A pass that could only repeat what was on screen: the paint, the frame
// before it again, no sound.
bool Repeats(const Pass& pass, uint64_t lastFrame) {
    return pass.message == WM_PAINT && pass.sounds == 0 && pass.frames == std::vector<uint64_t>{lastFrame};
}

TEST(RestRuns, TheSameInputGivesTheSameGameWithAndWithoutTheRest) {
    const int kNew[] = {90, 206};
    const std::vector<Press> script = {
        {3000, board_cells::Centre(4).x, board_cells::Centre(4).y, 1},  // tile 6 slides right
        {6000, board_cells::Centre(0).x, board_cells::Centre(0).y, 2},  // a tile that can't move
        {9000, board_cells::Centre(1).x, board_cells::Centre(1).y, 0},  // only a move
        {9500, board_cells::Centre(1).x, board_cells::Centre(1).y, 5},  // tile 3 slides down
        // Held by the clock, where the held passes are paced:
        {10000, board_cells::Centre(0).x, board_cells::Centre(0).y, 0, 200},   // tile 4 slides right
        {11000, board_cells::Centre(3).x, board_cells::Centre(3).y, 0, 1500},  // tile 5 slides up, held long
        // The pointer on a tile beside the blank, then off the window, and
        // pressed there: the press is the tile's (tile 3 slides left).
        {14000, board_cells::Centre(4).x, board_cells::Centre(4).y, 0},
        {14500, -40, 100, 0, 300, true},
        // On a tile that can't move, off the window, pressed there and
        // dragged back in onto one that can: the moves are the other
        // window's, nothing moves.
        {16000, board_cells::Centre(0).x, board_cells::Centre(0).y, 0},
        {16500, 250, 30, 0, 400, true},
        {16700, board_cells::Centre(1).x, board_cells::Centre(1).y, 0},
        {20000, kNew[0], kNew[1], 3},                                     // NEW
        {20010, kNew[0], kNew[1], 1},                                     // and again at once
        {24000, board_cells::Centre(8).x, board_cells::Centre(8).y, 40},  // held long
        {27000, kNew[0], kNew[1], 0, 50},                                 // NEW, held by the clock
    };
    const Played plain = Play(false, script, 31000);
    const Played rested = Play(true, script, 31000);

    ASSERT_TRUE(plain.ending.exited);
    EXPECT_EQ(rested.ending.exited, plain.ending.exited);
    EXPECT_EQ(rested.ending.code, plain.ending.code);
    EXPECT_FALSE(rested.ending.blocked);
    ASSERT_EQ(rested.sounds.size(), plain.sounds.size());
    for (size_t i = 0; i < plain.sounds.size(); ++i) EXPECT_EQ(rested.sounds[i].name, plain.sounds[i].name);
    EXPECT_EQ(plain.sounds.size(), 5u) << "the script moves five tiles";

    // Walk both: every pass of the rested run is the plain run's next pass
    // that isn't a repeat left out.
    size_t p = 0, left = 0;
    uint64_t lastFrame = 0;
    for (size_t r = 0; r < rested.passes.size(); ++r, ++p) {
        while (p < plain.passes.size() && !(plain.passes[p] == rested.passes[r])) {
            ASSERT_TRUE(Repeats(plain.passes[p], lastFrame))
                << "pass " << p << " of the run without the rest (message 0x" << std::hex << plain.passes[p].message
                << std::dec << ") has no match in the rested run's pass " << r;
            ++p;
            ++left;
        }
        ASSERT_LT(p, plain.passes.size()) << "the rested run's pass " << r << " is not in the other run";
        if (!plain.passes[p].frames.empty()) lastFrame = plain.passes[p].frames.back();
    }
    for (; p < plain.passes.size(); ++p, ++left) EXPECT_TRUE(Repeats(plain.passes[p], lastFrame)) << p;

    // And it rested: nearly all of the plain run's hundred passes a second
    // were left out.
    EXPECT_GT(left, plain.passes.size() * 9 / 10);
    EXPECT_LT(rested.passes.size(), 800u);
    EXPECT_GE(rested.clockAtEnd, kSeed + 31000);
}

}  // namespace
