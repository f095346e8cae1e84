// The NEW button: a fixed region under the board that deals a new game.
#pragma once

void HandleNewButton();
