// kernel32: the few process calls the game makes.
#include "common/rest.h"
#include "common/util.h"

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module it can name; it sits where an exe's
    // image is usually loaded.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));
}

// At least what was asked, as Windows promises. After a pass that could not
// have changed anything it waits instead, until the host has something
// (common/rest.h), and sleeps what is left of the time asked if something
// comes sooner: one wake-up a rest.
void Sleep(DWORD milliseconds) {
    const uint32_t rest = platform::rest::SleepFor(milliseconds);
    if (rest == milliseconds) {
        host::Sleep(milliseconds);
        return;
    }
    const uint32_t start = host::Milliseconds();
    host::WaitEvent(rest);
    const uint32_t waited = host::Milliseconds() - start;
    if (waited < milliseconds) host::Sleep(milliseconds - waited);
}

void ExitProcess(UINT exitCode) { host::Exit(exitCode); }
