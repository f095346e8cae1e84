// The whole program on the headless host, from start-up to ExitProcess: the
// one way tests, the memcheck run, the soak, the benchmarks and the game
// fuzzer start it.
#pragma once

namespace program_run {

struct Ending {
    bool exited = false;   // ended through ExitProcess
    unsigned code = 0;     // with this code
    bool blocked = false;  // waited for input that no one gives
};

// Puts the game's globals back as the program starts with them and runs
// WinMain on the headless host as the caller has set it up (clock, screen,
// hooks).
Ending RunProgram();

// The same fresh globals, then only the program's start-up: the window, the
// drawing objects, the tile sheet and the first deal, with no message taken.
void StartProgram();

}  // namespace program_run
