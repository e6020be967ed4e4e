// Closes every message box of this process that shows up, remembering its
// caption and text, for window tests that check what a failure says.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "harness.h"

namespace tavik_test {

// Closes every message box that shows up, remembering its text.
class BoxRecorder {
 public:
  BoxRecorder()
      : watcher_([this] {
          while (!stop_) {
            for (HWND box : OwnWindows(L"#32770")) {
              const BoxView view = ReadMessageBox(box);
              {
                std::lock_guard<std::mutex> lock(mutex_);
                texts_.push_back(view.caption + L": " + view.text);
              }
              PostMessageW(box, WM_COMMAND, IDOK, 0);
              WaitFor([box] { return !IsWindowVisible(box); });
            }
            Sleep(10);
          }
        }) {}
  ~BoxRecorder() { Stop(); }
  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  std::vector<std::wstring> Stop() {
    stop_ = true;
    watcher_.Join();
    return Texts();
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
  Watcher watcher_;
};

}  // namespace tavik_test
