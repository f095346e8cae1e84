// The program's entry: start-up, the message loop that paces the game, and
// the end sequence.
#include "shell/main.h"

#include "draw/backbuffer.h"
#include "draw/text.h"
#include "draw/tilesheet.h"
#include "game/state.h"
#include "shell/handles.h"
#include "shell/input.h"
#include "shell/shutdown.h"
#include "shell/window.h"

int32_t quitFlag;
HDC drawDC;

static MSG message;

// Waits for the next message and dispatches it; the quit message, or a
// failure, ends the loop instead.
void PumpMessage() {
    BOOL result = GetMessageA(&message, nullptr, 0, 0);
    if (result == 0 || result < 0) {
        quitFlag = 1;
        return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void StartUp() {
    PrepareBoard();
    // Without a window there is nothing to show and no close box to end the
    // loop: the program ends at once.
    if (!CreateGameWindow("Vorlani", 198, 268, WS_SYSMENU)) ExitProcess(1);
    drawDC = backBuffer.dc;
    SetTextFont(drawDC, 16, 16, 0, "roman");
    LoadTileSheet("media/number.bmp");
    NewGame();
}

// Frames arrive as paint messages; while no button is down each pass
// releases the click lock and rests for 10 ms.
void RunMainLoop() {
    while (quitFlag == 0) {
        PumpMessage();
        if (PollMouseButtons() == 0) {
            gameState.clickLock = 0;
            Sleep(10);
        }
    }
}

// A run whose tile picture never loaded was a failed start, and its exit
// code says so.
void EndSequence() {
    UINT exitCode = tileSheet.bitmap ? 0 : 1;
    ReleaseTileSheet();
    Shutdown();
    ExitProcess(exitCode);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    StartUp();
    RunMainLoop();
    EndSequence();
    return 0;
}

void ResetProgram() {
    quitFlag = 0;
    drawDC = nullptr;
    message = MSG{};
    ResetWindow();
    ResetInput();
    ResetBackBuffer();
    ResetText();
    ResetTileSheet();
    ResetGameState();
}
