// RenderFrame on the headless host, beside a baseline in the same run: one
// fill and one copy of the 198 by 268 32-bit buffer with memset and memcpy.
// Two frames: the same frame as the last (the game at rest), and one in
// which a tile has moved since the last (each frame moves it back and forth).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/frame.h"
#include "game/state.h"
#include "harness/program_run.h"
#include "headless.h"

namespace {

void StartGame() {
    headless::Reset();
    headless::SetClock(12345);
    program_run::StartProgram();
}

void BM_Baseline(benchmark::State& state) {
    std::vector<uint32_t> buffer(198 * 268), window(198 * 268);
    for (auto _ : state) {
        std::memset(buffer.data(), 0xFF, buffer.size() * 4);
        benchmark::ClobberMemory();
        std::memcpy(window.data(), buffer.data(), buffer.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_UnchangedFrame(benchmark::State& state) {
    for (auto _ : state) RenderFrame();
}
BENCHMARK(BM_UnchangedFrame)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_MovedTileFrame(benchmark::State& state) {
    // Tile 8 goes back and forth between the last two cells; nothing is solved.
    const int32_t board[9] = {2, 1, 3, 4, 5, 6, 7, 8, 0};
    std::memcpy(gameState.board, board, sizeof board);
    for (auto _ : state) {
        std::swap(gameState.board[7], gameState.board[8]);
        RenderFrame();
    }
}
BENCHMARK(BM_MovedTileFrame)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps the medians for the ratios after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    StartGame();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.medians["BM_Baseline"];
    struct Figure {
        const char* name;
        const char* benchmark;
        double goal;
    };
    const Figure figures[] = {{"unchanged frame", "BM_UnchangedFrame", 0.3},
                              {"moved-tile frame", "BM_MovedTileFrame", 1.5}};
    if (baseline > 0) std::printf("baseline (memset + memcpy) median %.0f ns\n", baseline);
    for (const Figure& f : figures) {
        const double ns = reporter.medians[f.benchmark];
        if (baseline <= 0 || ns <= 0) continue;
        const double ratio = ns / baseline;
        std::printf("%s median %.0f ns: / (memset + memcpy) %.2f, goal at most %.1f: %s\n", f.name, ns, ratio, f.goal,
                    ratio <= f.goal ? "met" : "not met");
    }
    return 0;
}
