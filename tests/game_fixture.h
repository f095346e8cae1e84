// Runs the game on the headless host: whole runs of the program from start-up
// to ExitProcess, with a hook after every frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/backbuffer.h"
#include "game/state.h"
#include "harness/board_cells.h"
#include "harness/program_run.h"
#include "headless.h"
#include "platform.h"
#include "shell/input.h"

namespace game_test {

// Client pixel of the last presented frame, as 0xRRGGBB.
inline uint32_t ScreenAt(const host::Pixels& screen, int x, int y) {
    return screen.data[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF;
}

// Whether what the platform writes on standard error can be read back with
// GoogleTest's capture, which swaps file descriptors: under emscripten, node's
// file system keeps writing to the real one.
#ifdef __EMSCRIPTEN__
constexpr bool kStderrCaptured = false;
#else
constexpr bool kStderrCaptured = true;
#endif

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kLabel = 0x74FFFE;  // COLORREF 0xfeff74

// The pixels of a bitmap as GetPixel reads them through a memory DC, as
// 0xRRGGBB; none for a handle that is no bitmap.
host::Pixels BitmapPixels(HBITMAP bitmap);

// The tile picture's pixels, read through the platform.
struct TilePicture {
    host::Pixels pixels;
    TilePicture();
    uint32_t At(int x, int y) const { return pixels.data[static_cast<size_t>(y) * pixels.width + x] & 0xFFFFFF; }
};

// Which tile (1 to 8) the 64 by 64 cell at (cellX, cellY) of the screen shows,
// 0 for the blank (all blue), -1 for anything else. Row 0 and column 0 of the
// screen are skipped where the black outline may lie.
int ReadCell(const host::Pixels& screen, const TilePicture& picture, int column, int row);
// The board as shown: nine values.
std::vector<int> ReadBoard(const host::Pixels& screen, const TilePicture& picture);

struct RunResult {
    bool exited = false;
    unsigned exitCode = 0;
    int frames = 0;
};

// Runs WinMain with the clock set to `clock` (the deal's seed). `onFrame`
// runs after every presented frame with the frame's number (1 for the first).
// The host records the program's calls from start-up on (headless::Calls).
RunResult RunGame(uint32_t clock, std::function<void(int frame)> onFrame);

// Inside `onFrame`: the texts that frame drew, in order.
std::vector<std::string> FrameTexts();

}  // namespace game_test
