// The whole program on the headless host, from start-up to ExitProcess: the
// one way tests, the memcheck run, the soak and the game fuzzer start it.
#pragma once

namespace program_run {

struct Ending {
    bool exited = false;   // ended through ExitProcess
    unsigned code = 0;     // with this code
    bool blocked = false;  // waited for input that no one gives
};

// The game's globals as the program starts with them.
void ResetGame();

// Resets the game's globals and runs WinMain on the headless host as the
// caller has set it up (clock, screen, hooks).
Ending RunProgram();

}  // namespace program_run
