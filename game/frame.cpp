/*
 * Draws the board before it handles clicks, so a moved tile shows in its new cell one frame later,
 * while the MOVES text already counts the move.
 */
#include "game/frame.h"

#include <string>

#include "draw/backbuffer.h"
#include "draw/line.h"
#include "draw/text.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/newbutton.h"
#include "game/solved.h"
#include "game/state.h"
#include "shell/handles.h"

void RenderFrame() {
    FillSolid(0xff0000);
    DrawBoard();
    HandleNewButton();
    TryMoveTile();
    CheckSolved();
    DrawLine(drawDC, 0, 193, 192, 193, 0x00ff00);
    PrintText(drawDC, "NEW", 62, 198, 0xfeff74);
    PrintText(drawDC, "MOVES " + std::to_string(gameState.moveCount), 16, 218, 0x00ff00);
    Present();
}
