// One RenderFrame on the headless host, beside a baseline in the same run:
// one fill and one copy of the 198 by 268 32-bit buffer with memset and memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/frame.h"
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

void BM_RenderFrame(benchmark::State& state) {
    for (auto _ : state) RenderFrame();
}
BENCHMARK(BM_RenderFrame)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints the medians and their ratio after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") {
                double ns = run.GetAdjustedRealTime();
                if (run.run_name.function_name == "BM_Baseline") baseline = ns;
                if (run.run_name.function_name == "BM_RenderFrame") frame = ns;
            }
    }
    double baseline = 0, frame = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    StartGame();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.baseline > 0 && reporter.frame > 0) {
        const double ratio = reporter.frame / reporter.baseline, goal = 1.5;
        std::printf("frame median %.0f ns, baseline median %.0f ns\n", reporter.frame, reporter.baseline);
        std::printf("frame / (memset + memcpy): %.2f, goal at most %.1f: %s\n", ratio, goal,
                    ratio <= goal ? "met" : "not met");
    }
    return 0;
}
