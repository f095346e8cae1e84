#include "game/newbutton.h"

#include "game/state.h"
#include "shell/input.h"

void HandleNewButton() {
    if (PollMouseButtons() != 1 || gameState.clickLock != 0) return;

    // The region is columns 3 to 6 of row 11 on an 18-pixel grid:
    // x 54 to 125, y 198 to 215.
    if (!(inputState.mouseX >= 54)) return;
    if (!(inputState.mouseX / 18 <= 6)) return;
    if (!(inputState.mouseY / 18 == 11)) return;

    gameState.moveCount = 0;
    gameState.solved = 0;
    gameState.clickLock = 1;
    for (int i = 0; i < 10; ++i) gameState.pool[i] = 0;
    for (int i = 0; i < 9; ++i) gameState.board[i] = 0;
    NewGame();
}
