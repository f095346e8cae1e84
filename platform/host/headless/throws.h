// What the headless host throws where a real host would end the process or
// wait for ever: the tests catch them (hooks/headless.h).
#pragma once

#include <stdexcept>

namespace headless {

// ExitProcess on the headless host throws this instead of ending the test.
struct ProcessExit {
    unsigned code;
};

// Raised when the program would wait for something that no test will ever give.
struct WouldBlock : std::runtime_error {
    WouldBlock() : std::runtime_error("headless host: nothing left to wait for") {}
};

}  // namespace headless
