/*
 * Gives facts about the machine, each from a replacement function when one is set and from Win32
 * otherwise. The replacements are function-local statics behind accessors, made on first use, so
 * it does not matter which file's statics start first. Setters store into them and readers test
 * them at each call, so a change counts from the next call on. Of the facts, the screen's depth
 * alone is remembered, in an atomic that DisplayModeChanged clears. The replacements themselves
 * have no lock, so they must not be set while another thread may be reading.
 */
#include "ui/system_facts.h"

#include <atomic>
#include <utility>

#include "ui/handles.h"

namespace ui {

namespace {
std::function<unsigned long()>& TickSource() {
  static std::function<unsigned long()> source;
  return source;
}
std::function<int()>& DepthSource() {
  static std::function<int()> source;
  return source;
}
std::function<int(HWND)>& DpiSource() {
  static std::function<int(HWND)> source;
  return source;
}

// Windows 10 only (1607 on): looked up where they are used, absent before.
template <class F>
F User32Function(const char* name) {
  // user32.dll is loaded already, so its handle is looked up without adding a reference. A name it
  // does not export gives null, which callers must test.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
GetDpiForWindowFn DpiForWindow() {
  static const auto f = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  return f;
}

int SystemDpi() {
  WindowDC dc(nullptr);
  return GetDeviceCaps(dc.Get(), LOGPIXELSY);
}

std::function<std::uint64_t()>& TimeSource() {
  static std::function<std::uint64_t()> source;
  return source;
}
std::function<std::uint64_t()>& MemorySource() {
  static std::function<std::uint64_t()> source;
  return source;
}
}  // namespace

unsigned long TickCount() { return TickSource() ? TickSource()() : GetTickCount(); }

namespace {
// 0 until asked. Every JPEG made asks, and under Wine the asking costs
// several trips to the server; the answer changes only with the display's mode.
std::atomic<int>& KnownDepth() {
  static std::atomic<int> depth{0};
  return depth;
}
}  // namespace

int ScreenColorDepth() {
  if (DepthSource()) return DepthSource()();
  int depth = KnownDepth();
  if (depth == 0) {
    WindowDC dc(nullptr);
    // BITSPIXEL counts the bits in one plane: 32 bits times 1 plane gives 32.
    depth = GetDeviceCaps(dc.Get(), BITSPIXEL) * GetDeviceCaps(dc.Get(), PLANES);
    KnownDepth() = depth;
  }
  return depth;
}

void DisplayModeChanged() { KnownDepth() = 0; }

int ScreenDpi(HWND window) {
  if (DpiSource()) return DpiSource()(window);
  // GetDpiForWindow gives 0 for a bad window, and the system's dpi then stands in.
  if (window && DpiForWindow())
    if (const UINT dpi = DpiForWindow()(window)) return static_cast<int>(dpi);
  return SystemDpi();
}

int WindowMetric(HWND window, int index) {
  // The system's drawing, not a replaced dpi, decides how wide a bar is.
  static const auto forDpi = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
  if (window && forDpi && DpiForWindow())
    if (const UINT dpi = DpiForWindow()(window)) return forDpi(index, dpi);
  return GetSystemMetrics(index);
}

std::uint64_t SystemTimeNow() {
  if (TimeSource()) return TimeSource()();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A high half of 1 and a low half of 5 make 4294967301.
  return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

std::uint64_t PhysicalMemory() {
  if (MemorySource()) return MemorySource()();
  MEMORYSTATUSEX status{};
  // The call fails unless dwLength is filled in first.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void SetTickCountSource(std::function<unsigned long()> source) { TickSource() = std::move(source); }
void SetScreenColorDepthSource(std::function<int()> source) { DepthSource() = std::move(source); }
void SetScreenDpiSource(std::function<int(HWND)> source) { DpiSource() = std::move(source); }
void SetSystemTimeSource(std::function<std::uint64_t()> source) { TimeSource() = std::move(source); }
void SetPhysicalMemorySource(std::function<std::uint64_t()> source) { MemorySource() = std::move(source); }

}  // namespace ui
