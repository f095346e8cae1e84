// Where scripted input finds the board: the centre of each 64 by 64 cell, in
// client pixels. Tests, the soak and the game fuzzer press cells here.
#pragma once

#include "headless.h"

namespace board_cells {

struct Point {
    int x, y;
};

// The centre of board cell `cell` (0 to 8, row by row from the top-left).
constexpr Point Centre(int cell) { return {cell % 3 * 64 + 32, cell / 3 * 64 + 32}; }

// The headless host's pointer onto the centre of `cell`.
inline void MoveMouseTo(int cell) {
    Point centre = Centre(cell);
    headless::MoveMouse(centre.x, centre.y);
}

}  // namespace board_cells
