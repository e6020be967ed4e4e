// The few facts of the machine that tests replace: the millisecond tick
// count, the time of day and the screen's colour depth. Everything else is
// real Win32.
#pragma once

#include <cstdint>
#include <functional>

namespace ui {

unsigned long TickCount();
int ScreenColorDepth();  // bits per pixel of the screen
// The system's time as a file time: 100 ns units since 1601, UTC.
std::uint64_t SystemTimeNow();

// Tests only: replace a fact, or pass nullptr to restore the real one.
void SetTickCountSource(std::function<unsigned long()> source);
void SetScreenColorDepthSource(std::function<int()> source);
void SetSystemTimeSource(std::function<std::uint64_t()> source);

}  // namespace ui
