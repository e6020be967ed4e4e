// What the window tests share: the application with its three windows,
// made once per process, a message pump through the real loop, and a
// "watcher" thread that reads and presses the windows the GUI thread is
// stuck in (modal windows, message boxes, the Open dialog).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "load_picture.h"
#include "tavik_process.h"

namespace tavik_test {

// How a window looked right after it was first shown.
struct FirstShow {
  bool seen = false;
  RECT rect{};
  HWND focus = nullptr;
  DWORD selStart = 0, selEnd = 0;
};

// Creates the application and the three windows once, shows the main
// window and makes sure it is the active one; returns the main window.
TForm1& App();
const FirstShow& MainFirstShow();
// Filled by whichever test shows the form first, so that the first showing
// can be checked whatever ran before in the same process.
const FirstShow& FirstShowOf(const ui::TForm& form);
// Records how the form looks now, unless it was recorded before; called on
// the watcher thread as soon as a modal window shows.
void NoteFirstShow(const ui::TForm& form);

// Handles every message waiting on the GUI thread now, paints and due
// timers included, and what those post in turn; returns when none is left.
// Unlike waiting a while, this does the same work on a fast machine and a
// slow one.
void PumpPending();
// Lets pending work (painting, posted messages) run for a while.
void PumpFor(int ms);

// A second thread that acts on the windows while the GUI thread runs a
// nested loop. Join pumps the GUI thread's messages while it waits.
class Watcher {
 public:
  explicit Watcher(std::function<void()> body);
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher();
  bool Done() const { return done_; }
  // False if the body did not finish in time (it is then left to finish).
  bool Join(int timeoutMs = kHungMs);

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Visible top-level windows of this process of the class (and caption,
// unless null).
std::vector<HWND> OwnWindows(const wchar_t* cls, const wchar_t* caption = nullptr);
HWND WaitForOwnWindow(const wchar_t* cls, const wchar_t* caption, int timeoutMs);
// The text of a window of this process: WM_GETTEXT with a timeout, as the
// owner thread may be busy (TextOf reads another process's captions).
std::wstring OwnTextOf(HWND wnd);
// The GUI thread's focus and active window, readable from any thread.
HWND GuiFocus();
HWND GuiActive();
// Waits until the GUI thread's focus is `wnd`, from any thread.
bool WaitForFocus(HWND wnd, int timeoutMs = kHungMs);
// The whole-text selection of an edit, asked across threads.
bool EditSelection(HWND edit, DWORD& start, DWORD& end);

// Keys through the GUI thread's queue, so the loop's pre-translation sees them.
void PostKey(HWND target, UINT vk);
void PostAltKey(HWND target, UINT vk);

// What a message box shows.
struct BoxView {
  std::wstring caption, text;
  bool stopIcon = false;
  bool hasOk = false;
};
BoxView ReadMessageBox(HWND box);
// Error boxes are the #32770 windows captioned with the application title.
std::vector<HWND> ErrorBoxes();

// Ends whatever modal thing the GUI thread may be stuck in, so that a
// failing test fails instead of hanging: boxes get OK, dialogs Cancel,
// the Help, About and rename windows a close request.
void CloseEverything();
// Closes things until nothing new has shown up for a while.
void CloseUntilQuiet(int timeoutMs = 10000);

// While it lives, closes every dialog or message box of this process that
// shows up and counts them: for steps that must show none.
class BoxSentry {
 public:
  BoxSentry();
  BoxSentry(const BoxSentry&) = delete;
  BoxSentry& operator=(const BoxSentry&) = delete;
  ~BoxSentry();
  // Stops watching; returns the captions of the boxes that appeared.
  std::vector<std::wstring> Stop();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::wstring> seen_;
  Watcher watcher_;
};

// The command id of a drop-down item of the main window's menu bar.
UINT MenuCommand(int menuPos, int itemPos);

// Replaces a handler for the life of the object.
class HandlerSwap {
 public:
  HandlerSwap(ui::TNotifyEvent& slot, ui::TNotifyEvent replacement) : slot_(slot), saved_(slot) {
    slot_ = std::move(replacement);
  }
  HandlerSwap(const HandlerSwap&) = delete;
  HandlerSwap& operator=(const HandlerSwap&) = delete;
  ~HandlerSwap() { slot_ = saved_; }

 private:
  ui::TNotifyEvent& slot_;
  ui::TNotifyEvent saved_;
};

// A second Tavik process, started as a user would and ended with the
// object: its windows carry the same window property as ours.
class OtherTavik {
 public:
  OtherTavik();
  bool Started() const { return process_.Started(); }
  // Its main window, once it shows; null after the timeout.
  HWND MainWindow(int timeoutMs = kHungMs) const;

 private:
  Process process_;
};

// A control's rectangle in its parent's client coordinates, as Windows has it.
RECT RectInParent(HWND wnd);

// Tests of the main window's display area: the window, its scroll box and
// picture control, and the window's place as the test found it.
class DisplayTest : public testing::Test {
 protected:
  void SetUp() override;
  // Puts the window back where SetUp found it, at that size.
  void RestoreWindowRect();
  TForm1* form_ = nullptr;
  ui::TScrollBox* box_ = nullptr;
  view::TImage* image_ = nullptr;
  RECT formRect_{};
};

}  // namespace tavik_test
