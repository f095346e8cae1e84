/*
 * Puts the program's globals back to their starting values, runs WinMain and reports how it
 * stopped. The headless host leaves WinMain by an exception, ProcessExit or WouldBlock, which is
 * turned into an Ending here. If WinMain simply returned, both flags would stay false.
 */
#include "program_run.h"

#include "draw/backbuffer.h"
#include "draw/text.h"
#include "draw/tilesheet.h"
#include "game/state.h"
#include "headless.h"
#include "platform.h"
#include "shell/input.h"
#include "shell/main.h"
#include "shell/window.h"

namespace program_run {

void ResetGame() {
    gameState = GameState{};
    inputState = InputState{};
    rngSeed = 0;
    quitFlag = 0;
    drawDC = nullptr;
    gameWindow = nullptr;
    windowDC = nullptr;
    backBuffer = BackBuffer{};
    tileSheet = TileSheet{};
    textFont = nullptr;
}

Ending RunProgram() {
    ResetGame();
    Ending ending;
    try {
        WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
    } catch (const headless::ProcessExit& exit) {
        ending.exited = true;
        ending.code = exit.code;
    } catch (const headless::WouldBlock&) { ending.blocked = true; }
    return ending;
}

}  // namespace program_run
