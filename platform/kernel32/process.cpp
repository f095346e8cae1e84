// kernel32: the few process calls the game makes.
#include "common/util.h"

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module it can name; it sits where an exe's
    // image is usually loaded.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));
}

void Sleep(DWORD milliseconds) { host::Sleep(milliseconds); }

void ExitProcess(UINT exitCode) { host::Exit(exitCode); }
