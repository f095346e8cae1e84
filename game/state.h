// The board model, the random generator and the deal.
#pragma once

#include <cstdint>

// Board cells 9 to 25 lie outside the board and hold this for the whole run.
constexpr int32_t OUTSIDE = 255;

// The game's one global record. Board cells 0 to 8 are the 3 by 3 board in
// row-major order (cell = row * 3 + column): 0 is the blank, 1 to 8 are the
// tiles, 9 marks a freshly dealt cell that the next board drawing turns into
// the blank. The pool holds the values drawn for a deal, in the order drawn.
struct GameState {
    int32_t poolCount;
    int32_t moveCount;
    int32_t clickLock;
    int32_t solved;
    int32_t board[26];
    int32_t pool[10];
};

extern GameState gameState;

// State of the random generator; seeded from the millisecond clock when the
// game window is created.
extern uint32_t rngSeed;

// Start-up's preparation: every board cell, the nine of the board and the
// seventeen outside it, set to OUTSIDE, in ascending order.
void PrepareBoard();

int32_t Rnd(int32_t lo, int32_t hi);
void PickNext();
void NewGame();

// Everything 0, as the program starts.
void ResetGameState();
