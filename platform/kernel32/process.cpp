// kernel32: the few process calls the game makes.
#include "common/rest.h"
#include "common/util.h"

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module it can name; it sits where an exe's
    // image is usually loaded.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));
}

// At least what was asked, as Windows promises; after a pass that could not
// have changed anything, on until the host has something or the rest's time
// is up (common/rest.h).
void Sleep(DWORD milliseconds) {
    const uint32_t rest = platform::rest::SleepFor(milliseconds);
    host::Sleep(milliseconds);
    if (rest > milliseconds) host::WaitEvent(rest - milliseconds);
}

void ExitProcess(UINT exitCode) { host::Exit(exitCode); }
