// The few facts of the machine that tests replace: the millisecond tick
// count, the time of day, the screen's colour depth and its dots per
// inch, and how much memory the machine has. Everything else is real Win32.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace ui {

unsigned long TickCount();
int ScreenColorDepth();  // bits per pixel of the screen
// The display's mode changed (WM_DISPLAYCHANGE): its depth is asked again.
void DisplayModeChanged();
// The dpi of the screen the window shows on (Windows 10 keeps one per
// monitor), or for no window the system's.
int ScreenDpi(HWND window = nullptr);
// A system metric (SM_CXVSCROLL...) as the system draws it in this window.
int WindowMetric(HWND window, int index);
// The system's time as a file time: 100 ns units since 1601, UTC.
std::uint64_t SystemTimeNow();
// The machine's physical memory in bytes (0 when the system will not say).
std::uint64_t PhysicalMemory();

// Tests only: replace a fact, or pass nullptr to restore the real one.
void SetTickCountSource(std::function<unsigned long()> source);
void SetScreenColorDepthSource(std::function<int()> source);
void SetScreenDpiSource(std::function<int(HWND)> source);
void SetSystemTimeSource(std::function<std::uint64_t()> source);
void SetPhysicalMemorySource(std::function<std::uint64_t()> source);

}  // namespace ui
