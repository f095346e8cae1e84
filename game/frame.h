// One frame: the body of the window's paint handling.
#pragma once

void RenderFrame();
