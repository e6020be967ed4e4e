#include "ui/system_facts.h"

#include <windows.h>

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
std::function<std::uint64_t()>& TimeSource() {
  static std::function<std::uint64_t()> source;
  return source;
}
}  // namespace

unsigned long TickCount() { return TickSource() ? TickSource()() : GetTickCount(); }

int ScreenColorDepth() {
  if (DepthSource()) return DepthSource()();
  WindowDC dc(nullptr);
  return GetDeviceCaps(dc.Get(), BITSPIXEL) * GetDeviceCaps(dc.Get(), PLANES);
}

std::uint64_t SystemTimeNow() {
  if (TimeSource()) return TimeSource()();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

void SetTickCountSource(std::function<unsigned long()> source) { TickSource() = std::move(source); }
void SetScreenColorDepthSource(std::function<int()> source) { DepthSource() = std::move(source); }
void SetSystemTimeSource(std::function<std::uint64_t()> source) { TimeSource() = std::move(source); }

}  // namespace ui
