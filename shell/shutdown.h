// Takes down the drawing objects and the window.
#pragma once

void Shutdown();
