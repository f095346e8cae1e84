// Tile moves: a left press on a tile beside the blank slides it there.
#pragma once

void TryMoveTile();
