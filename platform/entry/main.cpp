// The program's entry on every host: opens the display, starts what the font
// module reads ahead meanwhile, and runs the game's WinMain. A display that
// can't be opened ends the program with one line on standard error and 1.
#include <cstdio>
#include <string>

#include "gdi32/gdi32.h"
#include "host/host.h"
#include "platform.h"

int main() {
    std::string error;
    if (!host::Open(&error, platform::PrepareFontFiles)) {
        std::fprintf(stderr, "vorlani: %s\n", error.c_str());
        return 1;
    }
    // The game ends with ExitProcess; a WinMain that returns ends the same way.
    host::Exit(
        static_cast<unsigned>(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT)));
}
