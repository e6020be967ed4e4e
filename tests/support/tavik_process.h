// Driving a program in another process as a user would: start it, find its
// windows, press keys, read the screen, wait for its exit code.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/handles.h"

namespace tavik_test {

// CMake gives Unix paths on Linux; Wine sees the root as drive Z:.
std::wstring WindowsPath(const char* path);

// A deadline that only ends a hung test: what a test waits for comes as
// soon as it can, however slow or busy the machine, and never after this.
constexpr int kHungMs = 60000;

// The one wait for a window state, on any thread: true as soon as done()
// is, else done() once more at the end. A thread with a message pump (the
// harness's GUI thread) runs its messages meanwhile; any other polls.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kHungMs);
// Makes the calling thread wait through pump, which handles one message
// (blocking until one comes) and is false once its loop has ended; null
// takes it back.
using MessagePump = bool (*)();
void SetThreadPump(MessagePump pump);

std::wstring ClassOf(HWND wnd);
std::wstring TextOf(HWND wnd);

// Visible top-level windows of the process with the class; with a caption,
// only those; with a child id, only those that have such a child. Windows of
// the test's own process want a caption reader that cannot hang on a busy thread.
using TextReader = std::wstring (*)(HWND);
std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* cls, const wchar_t* caption = nullptr, int childId = 0,
                                  TextReader textOf = TextOf);

// The children (at any depth) of the class, in the order EnumChildWindows gives.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* cls);
// The main window's file list: the lower of its two lists.
HWND FileList(HWND main);
SIZE ClientSize(HWND wnd);

// The window with the keyboard focus on a GUI thread, or null.
HWND FocusOf(DWORD threadId);

// A dialog (#32770, shown or not) of the thread of `window` once that
// thread has handled a message sent to `window` now, or null. The thread
// handles it in the next loop it runs: its own, once what it is doing now
// has returned, or that of a dialog it opened meanwhile, which exists by
// then (a dialog is made before its loop runs).
HWND DialogAfterSent(HWND window);

class Process {
 public:
  // No STARTF_USESHOWWINDOW: the program gets the default show command.
  static constexpr int kDefaultShow = -1;

  // startFolder null: the test's own current folder. arguments follow the
  // quoted program path on the command line, as written.
  explicit Process(const char* exe, int showCommand = kDefaultShow, const wchar_t* startFolder = nullptr,
                   const std::wstring& arguments = L"");
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A program still running is ended with code 99.
  ~Process();

  bool Started() const { return static_cast<bool>(process_); }
  HANDLE Handle() const { return process_.Get(); }
  DWORD Id() const { return pid_; }
  DWORD ThreadId() const { return threadId_; }

  // The first visible top-level window of this process with the class (and the
  // caption, and a child of that id, where given), or null after the timeout.
  HWND FindWindowOf(const wchar_t* cls, const wchar_t* caption, int timeoutMs = kHungMs, int childId = 0) const;

  // The window with the keyboard focus on the program's main thread.
  HWND Focus() const { return FocusOf(threadId_); }

  // The exit code, or -1 if the process is still running after the timeout.
  long ExitCode(int timeoutMs = kHungMs) const;

 private:
  ui::UniqueKernel process_;
  DWORD pid_ = 0;
  DWORD threadId_ = 0;
};

// Screen pixels, top-down.
struct Shot {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;  // BGRX
  COLORREF At(int x, int y) const {
    DWORD p = pixels[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // A 32-bit BMP for people to look at.
  void SaveBmp(const std::string& path) const;
};

// What the screen shows over a rectangle of screen coordinates.
Shot CaptureScreen(const RECT& screenRect);
// Over a window's client area.
Shot CaptureClient(HWND wnd);
// Over the whole window, frame included.
Shot CaptureWindow(HWND wnd);
// What the screen shows of a window at (x, y) of its client area.
COLORREF ScreenPixel(HWND wnd, int x, int y);

// Presses the keys in order, then releases them in reverse: {VK_MENU, 'X'} is Alt+X.
void PressKeys(std::initializer_list<WORD> downThenUp);
// One key pressed and released. What the key does comes later: wait for
// that before the next key, which may go to another window.
void PressKey(WORD vk);

// Where a GUI thread's message loop has got to, for another thread to
// know. Made on the thread it watches. A mark posted from any thread is
// handled by the next loop that thread runs: its own, once what it is
// handling now has returned, or the loop of a dialog it opened meanwhile,
// which by then exists, shown or not (a dialog is made before its loop
// runs). So once the mark is handled, Dialog() says whether a dialog
// came of what was under way.
class LoopMark {
 public:
  LoopMark();
  LoopMark(const LoopMark&) = delete;
  LoopMark& operator=(const LoopMark&) = delete;
  ~LoopMark();
  // From any thread; `except` is a dialog that does not count.
  void Post(HWND except = nullptr);
  bool Handled() const { return handled_; }
  // A dialog (#32770) of the thread, other than `except`, when the mark
  // was handled; null if none.
  HWND Dialog() const { return dialog_; }
  // Posts the mark and waits until it is handled; the dialog then open,
  // shown once it shows, or null.
  HWND DialogAfterPending(HWND except = nullptr);

 private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND window_ = nullptr;
  std::atomic<bool> handled_{false};
  std::atomic<HWND> dialog_{nullptr};
};

// Opens an item of the program's second menu with the keyboard, its first
// or its last (Help, About). Keys go to the foreground window: it first
// waits until the main window is in front with the keyboard focus and its
// thread has handled what was sent to it; each key then waits for what the
// one before does where that shows, and the rest follow in the order
// pressed. Empty when done, else what did not happen.
std::string OpenFromSecondMenu(const Process& tavik, HWND main, bool last);

// Each channel within the tolerance.
bool Near(COLORREF a, COLORREF b, int tolerance);

}  // namespace tavik_test
