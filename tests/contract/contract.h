// The host contract: one table of what host.h promises, each row a case
// that calls only host.h, run against every host (cases.cpp). What a case
// can't do through host.h (look at the screen, move the mouse, set the
// clock, send a file) it asks of the host's outside: the test hooks on the
// tests' host (headless_run.cpp), or a driver that answers the program's
// questions (asked_run.cpp, with asking.py). A host whose outside can't do
// what a row needs gets "n.a." for that row, with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace contract {

enum class Outcome { Pass, Fail, NotApplicable };

struct Result {
    Outcome outcome;
    std::string detail;  // why it failed or doesn't apply; what was seen
};

// Something the outside does to the machine, at a time the case asks for.
struct Input {
    enum Kind {
        Press,           // the pointer onto client (x, y) of the window, the left button down
        Release,         // the left button up, where the pointer is
        PressOutside,    // the pointer onto a place outside every window, the left button down
        ReleaseOutside,  // the left button up there
        MoveOutside,     // the pointer from one place outside every window to another
        KeyDown,         // the pointer over the window, the key `key` (a virtual key, 'A' to 'Z') down
        KeyUp,           // that key up
    } kind;
    int x = 0, y = 0;
    int key = 0;
};

class Outside {
  public:
    virtual ~Outside() = default;
    // What the screen shows of the client area of the window captioned
    // `caption`, 0x00RRGGBB; false (with the reason) where there is no
    // screen to look at, or the window is not to be seen.
    virtual bool Look(const char* caption, host::Pixels* seen, std::string* why) = 0;
    // Does `input` to the window captioned `caption` in `afterMs`
    // milliseconds, while the program goes on (it may be waiting then).
    virtual bool Later(uint32_t afterMs, const char* caption, const Input& input, std::string* why) = 0;
    // Sets the host's clock to read `milliseconds` now.
    virtual bool SetClock(uint32_t milliseconds, std::string* why) = 0;
    // A file on its way to the program, which comes in `afterMs`: its path.
    virtual bool FileLater(uint32_t afterMs, std::string* path, std::string* why) = 0;
};

struct Row {
    const char* id;
    const char* promise;
    Result (*run)(Outside& outside);
};

// The rows in the order they run: one window, made by the first, serves them all.
const std::vector<Row>& Table();

// The code the last row, Exit's, ends the program with; the runner or its
// driver checks it.
constexpr unsigned kExitCode = 7;
const char* ExitPromise();

// "pass", "FAIL" or "n.a."
const char* Word(Outcome outcome);
// The table as each host's run prints it: row, promise, result, detail.
std::string Line(const char* id, const char* promise, const Result& result);

}  // namespace contract
