/*
 * Draws the board from its cell values; a blank cell keeps the background already there.
 */
#include "game/board.h"

#include "draw/tilesheet.h"
#include "game/state.h"
#include "shell/handles.h"

void DrawBoard() {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            int cell = row * 3 + column;
            int32_t v = gameState.board[cell];
            if (v == 9) {
                gameState.board[cell] = 0;  // the blank of a new deal, never drawn
            } else if (v >= 1 && v <= 8) {
                // Tile 8 in cell 7 is sheet index 7, drawn at (64, 128).
                DrawTile(drawDC, column * 64, row * 64, v - 1);
            }
        }
    }
}
