// The program's entry: start-up, the main loop that paces the game, and the
// end sequence. WinMain runs the three in order; a test, benchmark or fuzzer
// that needs the game as the program starts it calls StartUp.
#pragma once

#include <cstdint>

extern int32_t quitFlag;

// Prepares the board, makes the window and the drawing objects, loads the
// tile picture and deals the first game.
void StartUp();
// Takes one message per pass until the quit message arrives.
void RunMainLoop();
// Releases the tile sheet, then everything else, and ends the process.
void EndSequence();

void PumpMessage();

// Puts every global of the game back as the program starts with it, for a
// fresh run in the same process.
void ResetProgram();
