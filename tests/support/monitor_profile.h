// The profile Windows gives for the monitor, as a test sets it: Wine names
// it in its registry and reads it from the system's colour folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavik_test {

// Every monitor has the profile for the scope; the system's default after.
// A window told is sent WM_DISPLAYCHANGE after each, as Windows tells
// every window when the display's settings change.
class MonitorProfileScope {
 public:
  explicit MonitorProfileScope(const std::vector<std::uint8_t>& profile, HWND told = nullptr);
  ~MonitorProfileScope();
  MonitorProfileScope(const MonitorProfileScope&) = delete;
  MonitorProfileScope& operator=(const MonitorProfileScope&) = delete;

 private:
  void Tell() const;
  std::wstring path_;
  HKEY key_ = nullptr;
  HWND told_;
};

}  // namespace tavik_test
