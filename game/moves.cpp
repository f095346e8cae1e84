#include "game/moves.h"

#include "game/state.h"
#include "platform.h"
#include "shell/input.h"

void TryMoveTile() {
    if (PollMouseButtons() != 1 || gameState.clickLock != 0 || gameState.solved != 0) return;

    int32_t column = inputState.mouseX / 64;
    int32_t row = inputState.mouseY / 64;
    // A press right of the board (a client area wider than three tiles) is no
    // press on a tile, so it can never reach into the next row or past the board.
    if (row > 2 || column > 2) return;
    int32_t index = row * 3 + column;
    int32_t* board = gameState.board;
    if (board[index] == 0) return;

    int32_t target;
    if (column < 2 && board[index + 1] == 0) {
        target = index + 1;
    } else if (column > 0 && board[index - 1] == 0) {
        target = index - 1;
    } else if (row > 0 && board[index - 3] == 0) {
        target = index - 3;
    } else if (board[index + 3] == 0) {  // below the bottom row lie OUTSIDE cells
        target = index + 3;
    } else {
        return;
    }

    board[target] = board[index];
    board[index] = 0;
    // The count runs on like a 32-bit register: past 2147483647 comes -2147483648.
    gameState.moveCount = static_cast<int32_t>(static_cast<uint32_t>(gameState.moveCount) + 1u);
    gameState.clickLock = 1;
    PlaySoundA("media/clic.wav", nullptr, SND_ASYNC);
}
