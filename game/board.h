// Board drawing; also turns a freshly dealt 9 into the blank.
#pragma once

void DrawBoard();
