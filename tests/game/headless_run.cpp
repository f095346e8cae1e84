// One whole run of the program on the headless host, with a fixed script:
// start-up, a few hundred frames of clicks on tiles, drags, NEW presses and
// other buttons, then the close box. Exits 0 only if the run ended by
// ExitProcess(0) after every frame of the script. Made to run under valgrind,
// from the checkout (the game reads media/ from the working directory).
//   headless_run [FRAME.bmp]   also writes the first frame to FRAME.bmp
#include <cstdio>

#include "harness/board_cells.h"
#include "harness/program_run.h"
#include "headless.h"
#include "platform.h"
#include "shell/main.h"

namespace {

constexpr int kFrames = 400;

void PointAt(int x, int y) { headless::MoveMouse(x, y); }

// What happens after frame `frame`: a click every eight frames, walking the
// cells; NEW every hundred; a right and a middle click, a press outside the
// window and a drag across the board now and then.
void Script(int frame) {
    if (frame == kFrames) {
        headless::RequestClose();
        return;
    }
    int phase = frame % 8;
    if (frame % 100 == 50) {
        PointAt(62, 205);  // NEW
        headless::PressButton(VK_LBUTTON);
    } else if (frame % 100 == 52) {
        headless::ReleaseButton(VK_LBUTTON);
    } else if (frame % 64 == 20) {
        headless::PressButton(VK_RBUTTON);
    } else if (frame % 64 == 22) {
        headless::ReleaseButton(VK_RBUTTON);
    } else if (frame % 64 == 36) {
        headless::PressButton(VK_MBUTTON);
        headless::PressButtonOutside(VK_LBUTTON);
    } else if (frame % 64 == 38) {
        headless::ReleaseButton(VK_MBUTTON);
        headless::ReleaseButtonOutside(VK_LBUTTON);
    } else if (frame % 128 == 70) {
        headless::PressButton(VK_LBUTTON);  // a drag over every cell and off the board
        for (int x = 0; x < 300; x += 16) PointAt(x, x * 3 / 4);
    } else if (frame % 128 == 72) {
        headless::ReleaseButton(VK_LBUTTON);
    } else if (phase == 0) {
        board_cells::MoveMouseTo(frame / 8 * 5 % 9);
        headless::PressButton(VK_LBUTTON);
    } else if (phase == 2) {
        headless::ReleaseButton(VK_LBUTTON);
    } else if (phase == 5) {
        headless::PressKey(VK_SPACE);
        headless::ReleaseKey(VK_SPACE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    headless::Reset();
    headless::SetClock(12345);
    int frames = 0;
    const char* screenshot = argc > 1 ? argv[1] : nullptr;
    headless::OnPresent([&] {
        if (++frames == 1 && screenshot && !headless::SaveScreen(screenshot))
            std::fprintf(stderr, "headless_run: cannot write %s\n", screenshot);
        Script(frames);
    });
    program_run::Ending ending = program_run::RunProgram();
    headless::OnPresent(nullptr);
    if (ending.blocked) {
        std::fprintf(stderr, "headless_run: the game waited for input that never comes\n");
        return 1;
    }
    bool exited = ending.exited;
    unsigned code = ending.code;
    size_t sounds = headless::Sounds().size(), live = headless::LiveGdiObjects();
    headless::Reset();
    std::printf("headless_run: %d frames, %zu sounds, %zu GDI objects left, exit %s %u\n", frames, sounds, live,
                exited ? "by ExitProcess" : "without ExitProcess", code);
    return exited && code == 0 && frames >= kFrames && live == 0 ? 0 : 1;
}
