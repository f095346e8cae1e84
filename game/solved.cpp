/*
 * Compares the cells with 1 to 8 and then 0; the solved flag keeps the winning sound from starting
 * again each frame.
 */
#include "game/solved.h"

#include "game/state.h"
#include "platform.h"

void CheckSolved() {
    if (gameState.solved == 1) return;
    int32_t expected = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            expected = expected + 1;
            if (expected == 9) expected = 0;
            if (gameState.board[r * 3 + c] != expected) return;
        }
    }
    PlaySoundA("media/won.wav", nullptr, SND_ASYNC);
    gameState.solved = 1;
}
