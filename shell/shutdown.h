// Takes down the drawing objects and the window.
#pragma once

// With C linkage: a name a benchmark's copy of the program can wrap
// (bench/window_bench.cmake).
extern "C" void Shutdown();
