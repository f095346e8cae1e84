// One frame: the body of the window's paint handling.
#pragma once

// With C linkage: a name a benchmark's copy of the program can wrap
// (bench/window_bench.cmake).
extern "C" void RenderFrame();
