// The soak: one million frames of one run on the headless host, with clicks on
// tiles and NEW presses mixed in. The live GDI objects and the resident memory
// are taken once the game is running and again at its last frame; they must
// match (memory to within two pages) or the program exits non-zero.
// Run from the checkout, which holds media/.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "harness/board_cells.h"
#include "harness/program_run.h"
#include "headless.h"
#include "platform.h"
#include "shell/main.h"

namespace {

constexpr int kFrames = 1000000;
constexpr int kWarmUp = 1000;  // caches filled, first sounds decoded

struct Figures {
    size_t gdiStart = 0, gdiEnd = 0;
    long residentStart = 0, residentEnd = 0;  // bytes
    int frames = 0;
    bool exited = false;
    unsigned code = 1;
    bool ran = false;
} figures;

long ResidentBytes() {
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void Script(int frame) {
    if (frame == kWarmUp) {
        figures.gdiStart = headless::LiveGdiObjects();
        figures.residentStart = ResidentBytes();
    }
    if (frame == kFrames) {
        figures.gdiEnd = headless::LiveGdiObjects();
        figures.residentEnd = ResidentBytes();
        headless::RequestClose();
        return;
    }
    // The headless host keeps a record of every sound for the tests; empty it
    // now and then so that the record does not count as the game's memory.
    if (frame % 1000 == 999) headless::ClearSounds();
    switch (frame % 10) {
        case 0: {
            board_cells::MoveMouseTo(frame / 10 * 7 % 9);
            headless::PressButton(VK_LBUTTON);
            break;
        }
        case 2: headless::ReleaseButton(VK_LBUTTON); break;
        case 5:
            if (frame % 1000 == 5) {
                headless::MoveMouse(62, 205);  // NEW
                headless::PressButton(VK_LBUTTON);
            }
            break;
        case 7:
            if (frame % 1000 == 7) headless::ReleaseButton(VK_LBUTTON);
            break;
    }
}

void BM_Soak(benchmark::State& state) {
    for (auto _ : state) {
        headless::Reset();
        headless::SetClock(12345);
        figures = Figures{};
        headless::OnPresent([] { Script(++figures.frames); });
        program_run::Ending ending = program_run::RunProgram();
        figures.exited = ending.exited;
        figures.code = ending.code;
        headless::OnPresent(nullptr);
        figures.ran = true;
    }
    state.counters["frames"] = figures.frames;
    state.counters["gdi_start"] = double(figures.gdiStart);
    state.counters["gdi_end"] = double(figures.gdiEnd);
    state.counters["rss_start_kib"] = double(figures.residentStart) / 1024;
    state.counters["rss_end_kib"] = double(figures.residentEnd) / 1024;
    state.counters["frames_per_s"] = benchmark::Counter(figures.frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!figures.ran) return 0;  // filtered out
    const long page = sysconf(_SC_PAGESIZE);
    long growth = figures.residentEnd - figures.residentStart;
    std::printf("soak: %d frames, exit %s %u\n", figures.frames,
                figures.exited ? "by ExitProcess" : "without ExitProcess", figures.code);
    std::printf("soak: live GDI objects %zu at frame %d, %zu at frame %d\n", figures.gdiStart, kWarmUp, figures.gdiEnd,
                kFrames);
    std::printf("soak: resident memory %ld KiB at frame %d, %ld KiB at frame %d (%+ld bytes)\n",
                figures.residentStart / 1024, kWarmUp, figures.residentEnd / 1024, kFrames, growth);
    bool ok = figures.exited && figures.code == 0 && figures.frames >= kFrames && figures.gdiStart == figures.gdiEnd &&
              growth <= 2 * page;
    if (!ok) std::printf("soak: FAILED\n");
    return ok ? 0 : 1;
}
