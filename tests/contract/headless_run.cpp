// The host contract on the tests' host: its outside is the test hooks
// (headless.h), which set its clock and queue its input. It has no screen
// (a window's pixels are the client's own) and no file on its way, and it
// ends the program by throwing, which this run catches. Prints the table;
// exits 1 if a row fails.
#include <cstdio>
#include <exception>
#include <string>

#include "contract.h"
#include "headless.h"

namespace {

class Hooks final : public contract::Outside {
  public:
    bool Look(const char*, host::Pixels*, std::string* why) override {
        *why = "n.a. no screen: the tests' host keeps no pixels but the client's own";
        return false;
    }

    bool Later(uint32_t afterMs, const char*, const contract::Input& input, std::string*) override {
        headless::At(headless::Clock() + afterMs, [input] {
            switch (input.kind) {
                case contract::Input::Press:
                    headless::MoveMouse(input.x, input.y);
                    headless::PressButton(VK_LBUTTON);
                    break;
                case contract::Input::Release: headless::ReleaseButton(VK_LBUTTON); break;
                case contract::Input::PressOutside: headless::PressButtonOutside(VK_LBUTTON); break;
                case contract::Input::ReleaseOutside: headless::ReleaseButtonOutside(VK_LBUTTON); break;
                case contract::Input::MoveOutside: break;  // outside every window: nothing for the host to tell
                case contract::Input::KeyDown: headless::PressKey(input.key); break;
                case contract::Input::KeyUp: headless::ReleaseKey(input.key); break;
            }
        });
        return true;
    }

    bool SetClock(uint32_t milliseconds, std::string*) override {
        headless::SetClock(milliseconds);
        return true;
    }

    bool FileLater(uint32_t, std::string*, std::string* why) override {
        *why = "the tests' host reads the disk: a file is there or not";
        return false;
    }
};

contract::Result Run(const contract::Row& row, contract::Outside& outside) {
    try {
        return row.run(outside);
    } catch (const std::exception& e) {
        return contract::Result{contract::Outcome::Fail, std::string("threw: ") + e.what()};
    }
}

contract::Result RunExit() {
    try {
        host::Exit(contract::kExitCode);
    } catch (const headless::ProcessExit& end) {
        if (end.code == contract::kExitCode) return contract::Result{contract::Outcome::Pass, "ended with 7"};
        return contract::Result{contract::Outcome::Fail, "ended with " + std::to_string(end.code)};
    }
}

}  // namespace

int main() {
    headless::Reset();
    std::string error;
    if (!host::Open(&error, nullptr)) {
        std::fprintf(stderr, "contract: %s\n", error.c_str());
        return 1;
    }
    Hooks hooks;
    int failed = 0;
    std::printf("the host contract on the tests' host\n");
    for (const contract::Row& row : contract::Table()) {
        const contract::Result result = Run(row, hooks);
        failed += result.outcome == contract::Outcome::Fail;
        std::printf("%s\n", contract::Line(row.id, row.promise, result).c_str());
    }
    const contract::Result exit = RunExit();
    failed += exit.outcome == contract::Outcome::Fail;
    std::printf("%s\n", contract::Line("X1", contract::ExitPromise(), exit).c_str());
    return failed ? 1 : 0;
}
