#include "harness/program_run.h"

#include "headless.h"
#include "platform.h"
#include "shell/main.h"

namespace program_run {

Ending RunProgram() {
    ResetProgram();
    Ending ending;
    try {
        WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
    } catch (const headless::ProcessExit& exit) {
        ending.exited = true;
        ending.code = exit.code;
    } catch (const headless::WouldBlock&) { ending.blocked = true; }
    return ending;
}

void StartProgram() {
    ResetProgram();
    StartUp();
}

}  // namespace program_run
