/*
 * Builds the application on the first call of App() and lets tests wait for, read and close its
 * windows. App() notes the calling thread as the GUI thread, which GuiFocus and GuiActive ask
 * about, so it has to come first. While that thread is held in a modal loop, a Watcher runs steps
 * on a second thread, reading windows by messages with a timeout and posting keys and commands
 * instead of sending them. BoxSentry uses such a watcher to close and record boxes.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "app/startup.h"
#include "ui/application.h"

namespace tavik_test {

namespace {

using Clock = std::chrono::steady_clock;

FirstShow mainFirstShow;
std::mutex firstShowMutex;
std::map<HWND, FirstShow> modalFirstShows;
DWORD guiThread = 0;

FirstShow Observe(HWND form) {
  FirstShow s;
  s.seen = true;
  GetWindowRect(form, &s.rect);
  s.focus = GuiFocus();
  if (s.focus && ClassOf(s.focus) == L"Edit") EditSelection(s.focus, s.selStart, s.selEnd);
  return s;
}

// Owns the application for the whole process and destroys it, windows
// first, after the last test.
class AppEnvironment : public testing::Environment {
 public:
  // The pump goes first, because it calls into the application that the reset destroys.
  void TearDown() override {
    tavik_test::SetThreadPump(nullptr);
    app.reset();
  }
  std::unique_ptr<ui::TApplication> app;
};
AppEnvironment* environment = static_cast<AppEnvironment*>(testing::AddGlobalTestEnvironment(new AppEnvironment));

}  // namespace

TForm1& App() {
  if (!environment->app) {
    guiThread = GetCurrentThreadId();
    environment->app = std::make_unique<ui::TApplication>();
    try {
      CreateTavikForms(*environment->app);
    } catch (...) {
      // The next test tries again rather than using half-made windows.
      environment->app.reset();
      throw;
    }
    tavik_test::SetThreadPump([] {
      if (ui::Application->Terminated()) return false;
      ui::Application->HandleMessage();
      return true;
    });
    Form1->ShowState(SW_SHOWNORMAL);
    // Focus may arrive after the window shows, so the first look is taken after waiting for it and
    // handling pending messages.
    WaitFor([] { return GuiFocus() != nullptr; });
    PumpPending();
    mainFirstShow = Observe(Form1->Handle());
  }
  // Real key presses go to the foreground window, which other programs
  // (or a test's second Tavik) may have taken.
  if (GetForegroundWindow() != Form1->Handle() || GetActiveWindow() != Form1->Handle()) {
    SetForegroundWindow(Form1->Handle());
    WaitFor([] { return GetForegroundWindow() == Form1->Handle() && GetActiveWindow() == Form1->Handle(); });
  }
  return *Form1;
}

const FirstShow& MainFirstShow() { return mainFirstShow; }

// A form not recorded yet gets an empty entry with seen false. The reference outlives the lock, as
// map entries don't move when others are added.
const FirstShow& FirstShowOf(const ui::TForm& form) {
  std::lock_guard<std::mutex> lock(firstShowMutex);
  return modalFirstShows[form.Handle()];
}

void NoteFirstShow(const ui::TForm& form) {
  HWND wnd = form.Handle();
  {
    std::lock_guard<std::mutex> lock(firstShowMutex);
    if (modalFirstShows[wnd].seen) return;
  }
  // The focus lands inside the window once it has been activated.
  WaitFor([wnd] { return IsWindowVisible(wnd) && IsChild(wnd, GuiFocus()); });
  FirstShow s = Observe(wnd);
  std::lock_guard<std::mutex> lock(firstShowMutex);
  modalFirstShows[wnd] = s;
}

void PumpPending() { ui::Application->ProcessMessages(); }

void PumpFor(int ms) {
  WaitFor([] { return false; }, ms);
}

// done_ is declared before thread_, so it is set up before the body starts. The body must not
// throw, as an exception leaving a thread ends the process.
Watcher::Watcher(std::function<void()> body)
    : thread_([this, body = std::move(body)] {
        body();
        done_ = true;
      }) {}

Watcher::~Watcher() {
  if (!thread_.joinable()) return;
  if (Join()) return;
  // The body is stuck on the GUI thread's windows: leave it, never hang.
  thread_.detach();
}

// Waits for Done() before the real join: a plain join would keep the GUI thread from handling
// messages the body may be waiting on. Once joined, a further call returns true at once, so Stop
// can be followed by the destructor.
bool Watcher::Join(int timeoutMs) {
  if (!thread_.joinable()) return true;
  if (!WaitFor([this] { return Done(); }, timeoutMs)) return false;
  thread_.join();
  return true;
}

std::vector<HWND> OwnWindows(const wchar_t* cls, const wchar_t* caption) {
  return TopLevelWindows(GetCurrentProcessId(), cls, caption, 0, OwnTextOf);
}

HWND WaitForOwnWindow(const wchar_t* cls, const wchar_t* caption, int timeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        auto all = OwnWindows(cls, caption);
        found = all.empty() ? nullptr : all.front();
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// Text beyond 1023 characters is cut. A window that doesn't answer in time gives a marker, so it
// can be told from one with no text.
std::wstring OwnTextOf(HWND wnd) {
  wchar_t buf[1024] = {};
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(wnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, kHungMs, &len))
    return L"<no answer>";
  return std::wstring(buf, static_cast<size_t>(len));
}

namespace {
// Until App() has run, guiThread is 0, which GetGUIThreadInfo takes as the foreground thread.
GUITHREADINFO GuiInfo() {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  GetGUIThreadInfo(guiThread, &gti);
  return gti;
}
}  // namespace

HWND GuiFocus() { return GuiInfo().hwndFocus; }
HWND GuiActive() { return GuiInfo().hwndActive; }

bool WaitForFocus(HWND wnd, int timeoutMs) {
  return WaitFor([wnd] { return GuiFocus() == wnd; }, timeoutMs);
}

bool EditSelection(HWND edit, DWORD& start, DWORD& end) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end),
                             SMTO_ABORTIFHUNG, kHungMs, &ignored) != 0;
}

namespace {
// The low word is the repeat count, the scan code starts at bit 16 and bit 29 is the Alt state:
// Tab, scan code 0x0F, gives 0x000F0001. Callers add bits 30 and 31 for a release.
LPARAM KeyLParam(UINT vk, bool alt) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  return static_cast<LPARAM>(1 | (scan << 16) | (alt ? 1u << 29 : 0u));
}
}  // namespace

void PostKey(HWND target, UINT vk) {
  PostMessageW(target, WM_KEYDOWN, vk, KeyLParam(vk, false));
  PostMessageW(target, WM_KEYUP, vk, KeyLParam(vk, false) | (3u << 30));
}

void PostAltKey(HWND target, UINT vk) {
  PostMessageW(target, WM_SYSKEYDOWN, vk, KeyLParam(vk, true));
  PostMessageW(target, WM_SYSKEYUP, vk, KeyLParam(vk, true) | (3u << 30));
}

// A static child of type SS_ICON holds the icon; any other static is taken as the text. System
// icons are shared, so an equal handle means the stop icon.
BoxView ReadMessageBox(HWND box) {
  BoxView v;
  v.caption = OwnTextOf(box);
  HICON stop = LoadIconW(nullptr, IDI_HAND);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kHungMs, &icon);
        v.stopIcon = icon && reinterpret_cast<HICON>(icon) == stop;
      } else {
        v.text = OwnTextOf(child);
      }
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && GetDlgCtrlID(child) == IDOK) {
      v.hasOk = true;
    }
  }
  return v;
}

std::vector<HWND> ErrorBoxes() { return OwnWindows(L"#32770", ui::Application->Title().c_str()); }

// Only posts, so the windows may still be open on return; CloseUntilQuiet calls it repeatedly for
// that reason.
void CloseEverything() {
  // A box with only OK takes Cancel as its close too.
  for (HWND box : OwnWindows(L"#32770")) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  for (ui::TForm* form :
       {static_cast<ui::TForm*>(Form2), static_cast<ui::TForm*>(Form3), static_cast<ui::TForm*>(RenameDialog)})
    if (form && form->HandleAllocated() && IsWindowVisible(form->Handle()))
      PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
}

// Waiting for a box to go keeps the next round from recording it twice. seen_ has no lock, so read
// it only after the watcher has been joined.
BoxSentry::BoxSentry()
    : watcher_([this] {
        while (!stop_) {
          for (HWND box : OwnWindows(L"#32770")) {
            seen_.push_back(OwnTextOf(box));
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            WaitFor([box] { return !IsWindowVisible(box); });
          }
          Sleep(15);
        }
      }) {}

BoxSentry::~BoxSentry() { Stop(); }

std::vector<std::wstring> BoxSentry::Stop() {
  stop_ = true;
  watcher_.Join();
  return seen_;
}

// Quiet means 20 checks in a row, 15 ms apart, with nothing open, so about 300 ms; one open window
// starts the count again. It sleeps without pumping, so the posted closes need the GUI thread to
// be running its own loop.
void CloseUntilQuiet(int timeoutMs) {
  auto anything = [] {
    return !OwnWindows(L"#32770").empty() || (Form2 && IsWindowVisible(Form2->Handle())) ||
           (Form3 && IsWindowVisible(Form3->Handle())) ||
           (RenameDialog && RenameDialog->HandleAllocated() && IsWindowVisible(RenameDialog->Handle()));
  };
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int quiet = 0;
  while (quiet < 20 && Clock::now() < end) {
    if (anything()) {
      CloseEverything();
      quiet = 0;
    } else {
      ++quiet;
    }
    Sleep(15);
  }
}

// Positions count from 0; an item that opens a submenu has no id and gives 0xFFFFFFFF.
UINT MenuCommand(int menuPos, int itemPos) {
  HMENU bar = GetMenu(Form1->Handle());
  return GetMenuItemID(GetSubMenu(bar, menuPos), itemPos);
}

OtherTavik::OtherTavik() : process_(TAVIK_EXE) {}

HWND OtherTavik::MainWindow(int timeoutMs) const { return process_.FindWindowOf(L"TavikForm", nullptr, timeoutMs); }

RECT RectInParent(HWND wnd) {
  RECT r;
  GetWindowRect(wnd, &r);
  // Both corners are converted in one call, as a RECT lies in memory like two POINTs.
  MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void DisplayTest::SetUp() {
  form_ = &App();
  box_ = form_->ScrollBox1;
  image_ = form_->Image1;
  GetWindowRect(form_->Handle(), &formRect_);
}

void DisplayTest::RestoreWindowRect() {
  SetWindowPos(form_->Handle(), nullptr, formRect_.left, formRect_.top, formRect_.right - formRect_.left,
               formRect_.bottom - formRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tavik_test
