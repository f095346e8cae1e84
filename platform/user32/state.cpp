// user32's one state (state.h), and what a new machine makes of it.
#include "user32/state.h"
#include "common/watch.h"

using namespace platform::user32;

namespace {

// A new machine (the headless host's Reset) has no windows, DCs or input;
// the classes are the program's, not the machine's: they stay.
void DropEverything() {
    User32& u = State();
    for (auto& entry : u.windows)
        if (entry.second->dc) platform::DestroyWindowDC(entry.second->dc);
    for (HDC dc : u.screenDCs) platform::DestroyWindowDC(dc);
    std::map<std::string, WindowClass> classes = std::move(u.classes);
    WORD nextAtom = u.nextAtom;
    u = User32();
    u.classes = std::move(classes);
    u.nextAtom = nextAtom;
}

}  // namespace

User32& platform::user32::State() {
    static User32* state = [] {
        platform::watch::OnReplace(DropEverything);
        return new User32();
    }();
    return *state;
}
