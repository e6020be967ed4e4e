// The few facts of the machine that tests replace: the millisecond tick
// count and the screen's colour depth. Everything else is real Win32.
#pragma once

#include <functional>

namespace ui {

unsigned long TickCount();
int ScreenColorDepth();  // bits per pixel of the screen

// Tests only: replace a fact, or pass nullptr to restore the real one.
void SetTickCountSource(std::function<unsigned long()> source);
void SetScreenColorDepthSource(std::function<int()> source);

}  // namespace ui
