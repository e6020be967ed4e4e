// The application object: the forms, the message loop with its exception
// barrier, the error dialog, modal support and the hints.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/handles.h"

namespace ui {

class TControl;

// Tooltips for control hints: shown after the pointer rests 500 ms over a
// control with a hint, hidden after 2500 ms. The delays are measured on
// ui::TickCount(); the timers only wake the loop when one may be over.
class THintManager {
 public:
  static constexpr UINT kShowDelay = 500;
  static constexpr UINT kHideDelay = 2500;
  void Start(HWND timerWindow);
  void Stop();
  void Update();  // the pointer may have moved, or a delay may be over
  void Cancel();  // a click or key press hides the tip
  void Timer(UINT_PTR id);
  HWND TipWindow() const { return tip_.Get(); }
  // The control the pointer was last seen over (disabled ones included), or null.
  const TControl* Under() const { return current_; }

 private:
  void Hide();
  void Show();
  void TrackLeave();
  void Due(bool fromTimer);
  HWND timerWindow_ = nullptr;
  UniqueWindow tip_;
  TControl* current_ = nullptr;
  bool showPending_ = false;
  bool shown_ = false;
  unsigned long since_ = 0;  // when the pointer came to rest, or the tip showed
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const wchar_t* ClassName() const override { return L"TApplication"; }

  const std::wstring& Title() const { return title_; }
  void SetTitle(const std::wstring& title);
  HWND Handle() const { return window_.Get(); }

  // Creates a form from its description; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>();
    T* raw = form.get();
    InsertComponent(std::move(form));
    ref = raw;
    try {
      if (!mainForm_) mainForm_ = raw;
      raw->Create();
    } catch (...) {
      if (mainForm_ == raw) mainForm_ = nullptr;
      ref = nullptr;
      RemoveComponent(raw);
      throw;
    }
  }
  TForm* MainForm() const { return mainForm_; }
  TForm* ActiveForm() const;

  // Shows the main form with the start-up show command and runs the loop.
  void Run(int showCommand);
  // One message, or an idle pass and a sleep until the next one.
  void HandleMessage();
  // Every pending message, then back.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The application error dialog; never throws.
  void HandleException(std::exception_ptr e) noexcept;
  void ShowException(const Exception& e);

  // Disables the visible, enabled top-level windows of the program but one.
  std::vector<HWND> DisableTaskWindows(HWND except);
  void EnableTaskWindows(const std::vector<HWND>& windows);

  THintManager& Hints() { return hints_; }

  // A failure outside the message loop: the "Application Error" box.
  static void ShowFatalException(std::exception_ptr e) noexcept;

 private:
  bool ProcessMessage(MSG& m);
  bool PreTranslate(MSG& m);
  bool IsShortCut(const MSG& m);
  static bool RouteWheel(const MSG& m);
  void Idle();
  static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

  std::wstring title_;
  UniqueWindow window_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  THintManager hints_;
};

// The one application object of the process.
extern TApplication* Application;

// The program's other windows take no input while a modal window, a
// system dialog or a print job runs; they still paint. Input comes back
// when the scope ends, however it ends, or at Release.
class TaskWindowsDisabled {
 public:
  explicit TaskWindowsDisabled(HWND except = nullptr);
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;
  ~TaskWindowsDisabled() { Release(); }
  void Release();

 private:
  std::vector<HWND> windows_;
};

// The whole life of a program: makes the application, lets createForms
// build its windows, runs the loop. A failure outside the loop shows the
// "Application Error" box and gives exit code 1.
int RunApplication(const std::function<void(TApplication&)>& createForms, int showCommand);

}  // namespace ui
