/*
 * Runs the program's windows on one message loop and keeps that loop alive when a handler throws.
 * RunApplication makes the TApplication, has the forms built and enters Run, which repeats
 * HandleMessage. A message goes to PreTranslate first, for hints, wheel, shortcuts and the form's
 * keys, and is dispatched only if not consumed there. An empty queue leads to an idle hint update
 * and a sleep. Exceptions from a message end in HandleException, those from outside the loop in
 * ShowFatalException. The global Application links the window procedure, ReportException and
 * TaskWindowsDisabled to the object, so they test it for null.
 */
#include "ui/application.h"

#include <commctrl.h>

#include <new>
#include <typeinfo>

#include "ui/barrier.h"
#include "ui/control.h"
#include "ui/error_text.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/scroll_box.h"
#include "ui/system_facts.h"

namespace ui {

TApplication* Application = nullptr;

namespace {
constexpr UINT_PTR kHintShowTimer = 1;
constexpr UINT_PTR kHintHideTimer = 2;

// The module's file name without its directory. A null address, or one inside no loaded module,
// gives the program's own file. The module's reference count is left alone, so no FreeLibrary is
// owed.
std::wstring ModuleNameOf(const void* address) {
  HMODULE module = nullptr;
  if (!address || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<LPCWSTR>(address), &module))
    module = GetModuleHandleW(nullptr);
  // The program may live deeper than MAX_PATH: a buffer filled whole means
  // the path was cut short.
  std::wstring name(MAX_PATH, L'\0');
  // The buffer doubles from 260 characters, 520, 1040 and so on, and stops growing at 33280, the
  // first size past 32768. A failed call returns 0, which ends the loop and leaves the name empty.
  DWORD n = 0;
  while ((n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()))) == name.size() &&
         name.size() < 32768)
    name.resize(name.size() * 2);
  name.resize(n);
  size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Turns each byte into the character of the same number. The step through unsigned char prevents
// sign extension: byte 0xE9 becomes U+00E9, not U+FFE9. A null pointer gives an empty string.
std::wstring Widen(const char* s) {
  std::wstring out;
  for (; s && *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return out;
}

// The text of the "Application Error" box for any raised object.
std::wstring FatalText(std::exception_ptr e) {
  std::wstring cls = L"Exception", message;
  const void* address = nullptr;
  try {
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    cls = ex.ClassName();
    message = ex.Message();
    address = ex.Address();
  } catch (const std::exception& ex) {
    cls = Widen(typeid(ex).name());
    message = Widen(ex.what());
  } catch (...) {
    cls = L"unknown";
  }
  // Only an Exception carries an address. For other objects it is still null here, and the module
  // named is the program itself.
  std::wstring text = Format(msg::ExceptionAt, {cls, ModuleNameOf(address), address});
  text += L"\n";
  if (!message.empty() && message.back() != L'.') message += L".";
  return text + message + L"\n";
}
}  // namespace

// ---- THintManager

void THintManager::Start(HWND timerWindow) {
  // The window given here receives the timers and, with id 1, also identifies the tool, so the
  // later tooltip messages must name the same pair. If the tip cannot be created, Update returns
  // at once and no hints appear.
  timerWindow_ = timerWindow;
  tip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, timerWindow, nullptr,
                             GetModuleHandleW(nullptr), nullptr));
  if (!tip_) return;
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // A tracking tool appears, moves and goes only when told to by TTM_TRACK messages, at absolute
  // screen coordinates. Show and Hide therefore decide its whole life.
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = timerWindow;
  ti.uId = 1;
  ti.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Hide needs the tip window, so it runs before the reset.
void THintManager::Stop() {
  Hide();
  current_ = nullptr;
  tip_.Reset();
}

void THintManager::Hide() {
  KillTimer(timerWindow_, kHintShowTimer);
  KillTimer(timerWindow_, kHintHideTimer);
  if (shown_ && tip_) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = timerWindow_;
    ti.uId = 1;
    SendMessageW(tip_.Get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  }
  shown_ = false;
  showPending_ = false;
}

namespace {
// The control under the pointer, disabled ones included (WindowFromPoint skips those).
TControl* ControlAtCursor() {
  POINT pt;
  if (!GetCursorPos(&pt)) return nullptr;
  HWND wnd = WindowFromPoint(pt);
  if (!wnd) return nullptr;
  // Goes down through the child windows, converting the point for each parent, until no deeper
  // child holds it. The climb afterwards finds the nearest TControl, so a plain window inside a
  // control counts as that control.
  for (;;) {
    POINT cp = pt;
    ScreenToClient(wnd, &cp);
    HWND child = ChildWindowFromPointEx(wnd, cp, CWP_SKIPINVISIBLE);
    if (!child || child == wnd) break;
    wnd = child;
  }
  for (; wnd; wnd = GetParent(wnd))
    if (TControl* c = TControl::FromHandle(wnd)) return c;
  return nullptr;
}
}  // namespace

// Out on the desktop or over another program, no message of ours says
// where the pointer is; back over the same control it would seem never to
// have left, and its hint would not show again. The window system is asked
// to say when the pointer leaves the window it is over now.
void THintManager::TrackLeave() {
  POINT pt;
  if (!GetCursorPos(&pt)) return;
  HWND wnd = WindowFromPoint(pt);
  if (!wnd || GetWindowThreadProcessId(wnd, nullptr) != GetCurrentThreadId()) return;
  RECT client;
  GetClientRect(wnd, &client);
  MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // Leaving the client area and leaving the frame are tracked separately, so the request must name
  // the part the pointer is in now. The client rectangle was mapped to the screen because the
  // cursor position is in screen coordinates.
  const DWORD area = PtInRect(&client, pt) ? 0 : TME_NONCLIENT;
  TRACKMOUSEEVENT now{};
  now.cbSize = sizeof(now);
  now.dwFlags = TME_QUERY;
  const bool same = TrackMouseEvent(&now) && now.hwndTrack == wnd && (now.dwFlags & TME_NONCLIENT) == area;
  // Update comes here on mouse moves and idle passes; a request already in force for this window
  // and area is not repeated.
  if (same && (now.dwFlags & TME_LEAVE)) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // A control's own hover tracking of the window stays.
  const DWORD hover = same ? now.dwFlags & TME_HOVER : 0;
  track.dwFlags = TME_LEAVE | area | hover;
  track.hwndTrack = wnd;
  track.dwHoverTime = hover ? now.dwHoverTime : HOVER_DEFAULT;
  TrackMouseEvent(&track);
}

// The show delay counts from the moment the pointer enters a control, and moves within the same
// control do not restart it. Going to another control, or to none, drops the old tip or pending
// delay first.
void THintManager::Update() {
  if (!tip_) return;
  TControl* c = ControlAtCursor();
  if (c) TrackLeave();
  if (c != current_) {
    Hide();
    current_ = c;
    if (c && !c->Hint().empty() && c->ShowHintEffective()) {
      showPending_ = true;
      since_ = TickCount();
      SetTimer(timerWindow_, kHintShowTimer, kShowDelay, nullptr);
    }
    return;
  }
  Due(false);
}

// current_ stays, so after a click or key press the hint does not return until the pointer has
// been seen somewhere else.
void THintManager::Cancel() {
  Hide();
}

void THintManager::Timer(UINT_PTR id) {
  // KillTimer does not remove a WM_TIMER already in the queue. The two flags tell such a late
  // message from one that still has a tip to show or hide.
  if ((id == kHintShowTimer && !showPending_) || (id == kHintHideTimer && !shown_)) {
    KillTimer(timerWindow_, id);
    return;
  }
  if (id == kHintShowTimer || id == kHintHideTimer) Due(true);
}

// Shows or hides the tip once its delay is over on the tick count. A timer
// that comes before the count says so is set again for the rest.
void THintManager::Due(bool fromTimer) {
  // Unsigned subtraction survives the tick count's wrap: since_ at 4294967196 and a count of 200
  // give 300 ms. A show timer arriving at 490 ms is set again for the remaining 10; a call from
  // Update leaves the running timer as it is.
  const unsigned long elapsed = TickCount() - since_;
  if (showPending_) {
    if (elapsed >= kShowDelay) Show();
    else if (fromTimer) SetTimer(timerWindow_, kHintShowTimer, kShowDelay - elapsed, nullptr);
  } else if (shown_) {
    if (elapsed >= kHideDelay) Hide();
    else if (fromTimer) SetTimer(timerWindow_, kHintHideTimer, kHideDelay - elapsed, nullptr);
  }
}

void THintManager::Show() {
  showPending_ = false;
  KillTimer(timerWindow_, kHintShowTimer);
  // The pointer may have moved since the last Update. The pointers are compared before current_ is
  // used, so the hint is read only from a control just found under the cursor.
  if (!current_ || ControlAtCursor() != current_) return;
  std::wstring text = current_->Hint();
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = timerWindow_;
  ti.uId = 1;
  ti.lpszText = text.data();
  SendMessageW(tip_.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  POINT pt;
  GetCursorPos(&pt);
  SendMessageW(tip_.Get(), TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x, pt.y + 20));
  SendMessageW(tip_.Get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  shown_ = true;
  // From here since_ measures the hide delay instead of the show delay.
  since_ = TickCount();
  SetTimer(timerWindow_, kHintHideTimer, kHideDelay, nullptr);
}

// ---- TApplication

TApplication::TApplication() {
  Application = this;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavikApplication";
  SetProgramIcons(wc);
  RegisterClassExW(&wc);
  // A window of no size that is not shown: it is there to receive the hint timers and to carry the
  // program's title.
  window_.Reset(CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                nullptr));
  hints_.Start(window_.Get());
}

TApplication::~TApplication() {
  // Hide every window, switch tooltips off, then the forms go, last first.
  for (size_t i = ComponentCount(); i-- > 0;)
    if (auto* form = dynamic_cast<TForm*>(Component(i)); form && form->HandleAllocated())
      ShowWindow(form->Handle(), SW_HIDE);
  // The hints stop before the forms are removed, because current_ may point to a control on one of
  // them.
  hints_.Stop();
  while (ComponentCount()) RemoveComponent(Component(ComponentCount() - 1));
  mainForm_ = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::wstring& title) {
  title_ = title;
  if (window_) SetWindowTextW(window_.Get(), title_.c_str());
}

// When the active window is not a form, a message box for example, or there is none, the answer is
// the main form, which is null until one is created.
TForm* TApplication::ActiveForm() const {
  HWND active = GetActiveWindow();
  if (auto* form = dynamic_cast<TForm*>(TControl::FromHandle(active))) return form;
  return mainForm_;
}

// Only the maximized and the minimized-without-activation commands are honoured; any other,
// SW_HIDE included, shows the form normally. Without a main form it returns at once.
void TApplication::Run(int showCommand) {
  if (!mainForm_) return;
  int cmd = SW_SHOWNORMAL;
  if (showCommand == SW_SHOWMAXIMIZED) cmd = SW_SHOWMAXIMIZED;
  else if (showCommand == SW_SHOWMINNOACTIVE) cmd = SW_SHOWMINNOACTIVE;
  mainForm_->ShowState(cmd);
  while (!terminated_) HandleMessage();
}

// The flag ends Run's loop. The quit message reaches nested loops, such as a message box's, which
// know nothing of the flag.
void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

// False means only that the queue was empty. A quit message counts as processed, and sets the flag
// whoever posted it.
bool TApplication::ProcessMessage(MSG& m) {
  if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  if (m.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  if (!PreTranslate(m)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return true;
}

void TApplication::HandleMessage() {
  // The barrier surrounds a single message or idle pass, so a failure costs that one step and Run
  // goes on with the next.
  try {
    MSG m;
    if (!ProcessMessage(m)) {
      Idle();
      if (!terminated_) WaitMessage();
    }
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::ProcessMessages() {
  MSG m;
  for (;;) {
    // The try is inside the loop so that one failing message does not leave the rest of the queue
    // unprocessed.
    try {
      if (!ProcessMessage(m)) return;
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
}

void TApplication::Idle() { hints_.Update(); }

// True means the message is consumed and must not be dispatched. Mouse messages only inform the
// hints and pass on; for keys, the main menu's shortcuts come before the form's own handling.
bool TApplication::PreTranslate(MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      hints_.Update();
      return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      hints_.Cancel();
      return false;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return RouteWheel(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      hints_.Cancel();
      if (IsShortCut(m)) return true;
      auto* form = dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(m.hwnd, GA_ROOT)));
      return form && form->PreTranslateKey(m);
    }
    default:
      return false;
  }
}

// The message carries signed screen coordinates: on a monitor left of the primary one a low word
// of 0xFF38 is x = -200, and read as unsigned it would be 65336.
bool TApplication::RouteWheel(const MSG& m) {
  // The wheel goes to the focused control; over a scroll box it is meant
  // for the scroll box, whichever control has the focus.
  const POINT pt{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  HWND under = WindowFromPoint(pt);
  // Not into a window disabled under a modal one or a print job.
  if (!under || !IsWindowEnabled(GetAncestor(under, GA_ROOT))) return false;
  // Climbs from the innermost window, so of nested scroll boxes the inner one gets the wheel. If
  // the message is already addressed to that box, normal dispatch delivers it.
  for (HWND w = under; w && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD); w = GetParent(w)) {
    if (!dynamic_cast<TScrollBox*>(TControl::FromHandle(w))) continue;
    if (w == m.hwnd) return false;
    SendMessageW(w, m.message, m.wParam, m.lParam);
    return true;
  }
  return false;
}

bool TApplication::IsShortCut(const MSG& m) {
  // Shortcuts belong to the main form's menu and work while it is active.
  if (!mainForm_ || !mainForm_->Menu() || GetActiveWindow() != mainForm_->Handle() ||
      !IsWindowEnabled(mainForm_->Handle()))
    return false;
  const unsigned vk = static_cast<unsigned>(m.wParam);
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return false;
  // F10 arrives as WM_SYSKEYDOWN even without Alt, so the message alone proves nothing; bit 29 of
  // lParam says whether Alt was down.
  const bool alt = m.message == WM_SYSKEYDOWN ? (m.lParam & (1 << 29)) != 0 : GetKeyState(VK_MENU) < 0;
  TShortCut sc = ShortCutFromKey(vk, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, alt);
  TMenuItem* item = mainForm_->Menu()->FindByShortCut(sc);
  // A disabled item does not consume the key, which goes on to the form and the focused control.
  if (!item || !item->Enabled()) return false;
  item->Click();
  return true;
}

void TApplication::HandleException(std::exception_ptr e) noexcept {
  try {
    // Ends a drag or other mouse capture before a box opens, since the button's release may then
    // never reach the capturing window.
    if (HWND capture = GetCapture()) SendMessageW(capture, WM_CANCELMODE, 0, 0);
    try {
      // Rethrown to sort it by type: EAbort ends the operation without a box, and memory
      // exhaustion gets the program's own message.
      std::rethrow_exception(e);
    } catch (const EAbort&) {
    } catch (const Exception& ex) {
      ShowException(ex);
    } catch (const std::bad_alloc&) {
      ShowException(EOutOfMemory(msg::OutOfMemory));
    } catch (...) {
      // Not one of ours: the box a failure outside the loop gets, and go on.
      MessageBoxW(nullptr, FatalText(std::current_exception()).c_str(), msg::AppErrorCaption,
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
  } catch (...) {
    // Nothing may leave the barrier, not even a failure to show the box.
  }
}

void TApplication::ShowException(const Exception& e) {
  // Both are noted before the box takes them. The box runs its own message loop, in which either
  // window may be destroyed, hence the IsWindow tests.
  HWND active = GetActiveWindow();
  HWND focus = GetFocus();
  MessageBoxW(nullptr, ErrorBoxText(e.Message()).c_str(), title_.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  // The closed box hands the foreground to the next window in z-order, which
  // may be another program's: take it back, not only our thread's activation.
  if (active && IsWindow(active)) SetForegroundWindow(active);
  if (focus && IsWindow(focus)) SetFocus(focus);
}

// Returns just the windows it disabled. In nested scopes, a print job started under a modal window
// say, the inner one does not list what the outer one disabled, and so does not enable it too
// early.
std::vector<HWND> TApplication::DisableTaskWindows(HWND except) {
  std::vector<HWND> windows;
  struct Ctx {
    HWND except;
    std::vector<HWND>* out;
    std::exception_ptr failure;
  } ctx{except, &windows, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM lp) noexcept -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        // An exception must not pass through the system's enumeration. It is kept in failure,
        // FALSE stops the enumeration, and it is rethrown once the call is back.
        return Barrier(
            [&] {
              if (w != c->except && IsWindowVisible(w) && IsWindowEnabled(w)) c->out->push_back(w);
              return TRUE;
            },
            Keep(c->failure, FALSE));
      },
      reinterpret_cast<LPARAM>(&ctx));
  // Nothing is disabled yet: a list that could not be made fails whole.
  if (ctx.failure) std::rethrow_exception(ctx.failure);
  for (HWND w : windows) EnableWindow(w, FALSE);
  return windows;
}

void TApplication::EnableTaskWindows(const std::vector<HWND>& windows) {
  for (HWND w : windows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
}

TaskWindowsDisabled::TaskWindowsDisabled(HWND except) {
  if (Application) windows_ = Application->DisableTaskWindows(except);
}

// Clearing the list makes a second call harmless: after an early Release the destructor enables
// nothing, even if another scope has since disabled the same windows.
void TaskWindowsDisabled::Release() {
  if (Application) Application->EnableTaskWindows(windows_);
  windows_.clear();
}

// Static and independent of Application, because by the time RunApplication's handler calls it,
// unwinding has already destroyed the application object.
void TApplication::ShowFatalException(std::exception_ptr e) noexcept {
  try {
    MessageBoxW(nullptr, FatalText(e).c_str(), msg::AppErrorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  } catch (...) {
  }
}

LRESULT CALLBACK TApplication::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Barrier(
      [&] {
        if (msg == WM_TIMER && Application) {
          Application->hints_.Timer(wp);
          return LRESULT{0};
        }
        return DefWindowProcW(wnd, msg, wp, lp);
      },
      Report(LRESULT{0}));
}

// With no application object the exception is dropped without a word.
void ReportException(std::exception_ptr e) noexcept {
  if (Application) Application->HandleException(std::move(e));
}

int RunApplication(const std::function<void(TApplication&)>& createForms, int showCommand) {
  // The application lives inside the try, so its forms are gone before the fatal box shows. Errors
  // handled within the loop do not change the exit code, which stays 0.
  try {
    TApplication app;
    createForms(app);
    app.Run(showCommand);
  } catch (...) {
    TApplication::ShowFatalException(std::current_exception());
    return 1;
  }
  return 0;
}

}  // namespace ui
