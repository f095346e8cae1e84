// The solved check: tiles 1 to 8 in order with the blank last.
#pragma once

void CheckSolved();
