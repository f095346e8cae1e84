#include "game/state.h"

GameState gameState;
uint32_t rngSeed;

void ResetGameState() {
    gameState = GameState{};
    rngSeed = 0;
}

void PrepareBoard() {
    for (int i = 0; i < 26; ++i) gameState.board[i] = OUTSIDE;
}

// A linear congruential generator modulo 2^32, scaled to lo..hi by taking the
// high half of range * seed.
int32_t Rnd(int32_t lo, int32_t hi) {
    uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    rngSeed = rngSeed * 134775813u + 1u;
    uint32_t scaled = static_cast<uint32_t>((static_cast<uint64_t>(range) * rngSeed) >> 32);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + scaled);
}

// Draws one value from 1 to 9 and appends it unless the pool holds it already.
void PickNext() {
    int32_t v = Rnd(1, 9);
    for (int i = 0; i < 10; ++i)
        if (gameState.pool[i] == v) return;
    gameState.pool[gameState.poolCount] = v;
    gameState.poolCount = gameState.poolCount + 1;
}

// Deals the values 1 to 9 into the board in the order they are first drawn.
// Needs an empty pool; its callers clear it.
void NewGame() {
    gameState.poolCount = 0;
    while (gameState.poolCount < 9) PickNext();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) gameState.board[r * 3 + c] = gameState.pool[r * 3 + c];
}
