/*
 * Drives a program from outside as a user would: starts it, finds its windows, presses keys and
 * captures what is on the screen. Nearly everything that depends on the other process's progress
 * goes through one polling wait, which runs the calling thread's message pump if that thread has
 * set one. Window searches filter by process, class, caption and child control. To know that a
 * thread has caught up, the code either sends it an empty message and awaits the reply, or posts a
 * mark to a window and waits until it is handled. The menu helper at the end combines these with
 * simulated keys.
 */
#include "tavik_process.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace tavik_test {

std::wstring WindowsPath(const char* path) {
  std::wstring out;
  // An absolute Unix path goes to drive Z:, which Wine maps to the root by default: "/tmp/a"
  // becomes "Z:\tmp\a". Other paths just get their slashes turned.
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

namespace {
std::atomic<DWORD> pumpThread{0};
std::atomic<MessagePump> threadPump{nullptr};
}  // namespace

// The pump belongs to the thread that calls this; a wait on another thread sleeps between checks
// instead. Null takes it away again.
void SetThreadPump(MessagePump pump) {
  threadPump = pump;
  pumpThread = pump ? GetCurrentThreadId() : 0;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const MessagePump pump = pumpThread == GetCurrentThreadId() ? threadPump.load() : nullptr;
  if (!pump) {
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // One last check after the deadline, so the condition is tested at least once even with a
    // timeout of zero.
    return done();
  }
  // A thread timer keeps the pump from sleeping past the deadline.
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  bool ok = false;
  // The condition is tested before each pump, so one already met handles no messages. A pump that
  // returns false ends the wait early.
  while (!(ok = done()) && std::chrono::steady_clock::now() < end && pump()) {
  }
  KillTimer(nullptr, tick);
  return ok || done();
}

std::wstring ClassOf(HWND wnd) {
  wchar_t buf[256] = {};
  GetClassNameW(wnd, buf, 256);
  return buf;
}

// For another process's window, GetWindowText gives the caption the system holds and does not ask
// the window, so it cannot hang on a busy program. Longer text is cut at 511 characters.
std::wstring TextOf(HWND wnd) {
  wchar_t buf[512] = {};
  GetWindowTextW(wnd, buf, 512);
  return buf;
}

std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* cls, const wchar_t* caption, int childId,
                                  TextReader textOf) {
  struct Q {
    DWORD pid;
    const wchar_t* cls;
    const wchar_t* caption;
    int childId;
    TextReader textOf;
    std::vector<HWND> found;
  } q{pid, cls, caption, childId, textOf, {}};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* query = reinterpret_cast<Q*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // The callback returns TRUE for a mismatch too, because FALSE would end the enumeration.
        if (owner != query->pid || !IsWindowVisible(w) || ClassOf(w) != query->cls) return TRUE;
        // A null caption or a zero childId leaves that test out.
        if (query->caption && query->textOf(w) != query->caption) return TRUE;
        if (query->childId && !GetDlgItem(w, query->childId)) return TRUE;
        query->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* cls) {
  struct Q {
    const wchar_t* cls;
    std::vector<HWND> found;
  } q{cls, {}};
  // Visits nested descendants as well, not just direct children.
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* query = reinterpret_cast<Q*>(lp);
        if (ClassOf(w) == query->cls) query->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}

HWND FileList(HWND main) {
  HWND found = nullptr;
  LONG lowest = -1;
  for (HWND list : ChildrenOfClass(main, L"ListBox")) {
    RECT r;
    GetWindowRect(list, &r);
    // The list box whose top edge is furthest down the screen wins; on a tie the first one found
    // stays.
    if (r.top > lowest) lowest = r.top, found = list;
  }
  return found;
}

SIZE ClientSize(HWND wnd) {
  RECT r{};
  GetClientRect(wnd, &r);
  // A client rectangle starts at 0, 0, so its right and bottom are the size.
  return {r.right, r.bottom};
}

HWND FocusOf(DWORD threadId) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  GetGUIThreadInfo(threadId, &gti);
  return gti.hwndFocus;
}

namespace {
// The first #32770 of the thread other than `except`, shown or not.
HWND DialogOfThread(DWORD threadId, HWND except) {
  struct Q {
    HWND except, found;
  } q{except, nullptr};
  EnumThreadWindows(
      threadId,
      [](HWND w, LPARAM p) -> BOOL {
        auto* query = reinterpret_cast<Q*>(p);
        if (w == query->except || ClassOf(w) != L"#32770") return TRUE;
        query->found = w;
        // Stops the enumeration at the first match.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}
}  // namespace

HWND DialogAfterSent(HWND window) {
  DWORD_PTR ignored = 0;
  // WM_NULL does nothing, but its reply shows that the window's thread is handling messages again.
  // Null therefore means either no dialog or no reply in time.
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kHungMs, &ignored)) return nullptr;
  return DialogOfThread(GetWindowThreadProcessId(window, nullptr), nullptr);
}

Process::Process(const char* exe, int showCommand, const wchar_t* startFolder, const std::wstring& arguments) {
  // The quotes keep a path with spaces together as the first argument.
  std::wstring cmd = L"\"" + WindowsPath(exe) + L"\"";
  if (!arguments.empty()) cmd += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // Without the flag the program is given no show command and uses its own default.
  if (showCommand != kDefaultShow) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showCommand);
  }
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable buffer. On failure the
  // object is left without a process handle.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, startFolder, &si, &pi)) return;
  process_.Reset(pi.hProcess);
  // Owned here just so that the thread handle is closed; the id is what later calls need.
  ui::UniqueKernel thread(pi.hThread);
  pid_ = pi.dwProcessId;
  threadId_ = pi.dwThreadId;
}

Process::~Process() {
  // A wait of zero only asks whether the process still runs. Exit code 99 marks one that was ended
  // here.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.Get(), 99);
}

HWND Process::FindWindowOf(const wchar_t* cls, const wchar_t* caption, int timeoutMs, int childId) const {
  HWND found = nullptr;
  WaitFor(
      [&] {
        const std::vector<HWND> all = TopLevelWindows(pid_, cls, caption, childId);
        found = all.empty() ? nullptr : all.front();
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// Returns -1 when the process has not ended in time.
long Process::ExitCode(int timeoutMs) const {
  if (WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.Get(), &code);
  return static_cast<long>(code);
}

void Shot::SaveBmp(const std::string& path) const {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width;
  // A negative height means the rows run from the top down, the order the pixels are held in.
  ih.biHeight = -height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  // Pixels of four bytes need no padding at the end of a row.
  DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + bytes;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&fh, sizeof(fh), 1, f);
    std::fwrite(&ih, sizeof(ih), 1, f);
    // Opaque alpha, or viewers show the screenshot as blank.
    std::vector<DWORD> opaque(pixels);
    for (DWORD& p : opaque) p |= 0xFF000000u;
    std::fwrite(opaque.data(), 1, bytes, f);
    std::fclose(f);
  }
}

Shot CaptureScreen(const RECT& screenRect) {
  Shot s;
  s.width = screenRect.right - screenRect.left;
  s.height = screenRect.bottom - screenRect.top;
  if (s.width <= 0 || s.height <= 0) return Shot{};
  s.pixels.resize(static_cast<size_t>(s.width) * s.height);
  ui::WindowDC screen(nullptr);
  ui::UniqueDC mem(CreateCompatibleDC(screen.Get()));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = s.width;
  // Top-down rows of 32 bits match the layout of the pixel vector, so one memcpy can take the
  // whole picture.
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  ui::UniqueBitmap dib(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!mem || !dib || !bits) return Shot{};
  {
    ui::SelectObjectScope select(mem.Get(), dib.Get());
    BitBlt(mem.Get(), 0, 0, s.width, s.height, screen.Get(), screenRect.left, screenRect.top, SRCCOPY);
    // GDI may batch its drawing, so the blit must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    std::memcpy(s.pixels.data(), bits, s.pixels.size() * 4);
  }
  return s;
}

Shot CaptureClient(HWND wnd) {
  RECT r;
  GetClientRect(wnd, &r);
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  // Copied from the screen, so a window lying over this one appears in the picture too.
  return CaptureScreen({origin.x, origin.y, origin.x + r.right, origin.y + r.bottom});
}

Shot CaptureWindow(HWND wnd) {
  RECT r;
  GetWindowRect(wnd, &r);
  return CaptureScreen(r);
}

COLORREF ScreenPixel(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  ui::WindowDC screen(nullptr);
  return GetPixel(screen.Get(), p.x, p.y);
}

void PressKeys(std::initializer_list<WORD> downThenUp) {
  std::vector<INPUT> in;
  for (WORD vk : downThenUp) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    in.push_back(i);
  }
  // Keys are released in reverse order: Alt and F4 go Alt down, F4 down, F4 up, Alt up. Sending
  // them in one call keeps other input from getting in between.
  for (auto it = downThenUp.end(); it != downThenUp.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void PressKey(WORD vk) { PressKeys({vk}); }

namespace {
constexpr UINT kMarkMessage = WM_APP + 0x4D4B;
constexpr const wchar_t* kMarkClass = L"TavikTestLoopMark";
}  // namespace

LoopMark::LoopMark() {
  // The class is registered once per process, however many marks are made.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMarkClass;
    return RegisterClassW(&wc);
  }();
  (void)atom;
  window_ = CreateWindowExW(0, kMarkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Set after creation, so messages during creation find no object; the procedure passes those to
  // the default handler before it looks for one.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LoopMark::~LoopMark() {
  if (window_) DestroyWindow(window_);
}

void LoopMark::Post(HWND except) {
  // Reset before posting, or a wait could see the result of an earlier mark.
  handled_ = false;
  dialog_ = nullptr;
  PostMessageW(window_, kMarkMessage, 0, reinterpret_cast<LPARAM>(except));
}

LRESULT CALLBACK LoopMark::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kMarkMessage) return DefWindowProcW(wnd, msg, wp, lp);
  auto* self = reinterpret_cast<LoopMark*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!self) return 0;
  // Runs on the thread that created the mark, so that thread's dialogs are searched. The dialog is
  // stored before handled_ is set, because a waiter reads it once handled_ is true.
  self->dialog_ = DialogOfThread(GetCurrentThreadId(), reinterpret_cast<HWND>(lp));
  self->handled_ = true;
  return 0;
}

HWND LoopMark::DialogAfterPending(HWND except) {
  // The mark queues behind messages already posted to the thread. If one of them opens a modal
  // dialog, the dialog's own loop delivers the mark, and the dialog is found.
  Post(except);
  if (!WaitFor([this] { return Handled(); })) return nullptr;
  HWND dialog = Dialog();
  // The dialog may be found before it is shown. The wait also ends if it is destroyed, so the
  // returned handle can already be dead.
  if (dialog) WaitFor([dialog] { return !IsWindow(dialog) || IsWindowVisible(dialog); });
  return dialog;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  // Each channel is compared on its own, and a difference equal to the tolerance still counts as
  // near.
  return d(GetRValue(a), GetRValue(b)) <= tolerance && d(GetGValue(a), GetGValue(b)) <= tolerance &&
         d(GetBValue(a), GetBValue(b)) <= tolerance;
}

namespace {
GUITHREADINFO GuiOf(DWORD threadId) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  // A failed query gives all zeros, which callers read as no active window, no focus and no menu.
  if (!GetGUIThreadInfo(threadId, &gti)) gti = GUITHREADINFO{};
  return gti;
}

// The main window in front, active on its thread with the keyboard in it,
// and no menu, capture or move under way there.
bool InFrontWithTheKeyboard(DWORD threadId, HWND main) {
  const GUITHREADINFO gti = GuiOf(threadId);
  return IsWindowEnabled(main) && GetForegroundWindow() == main && gti.hwndActive == main && gti.hwndFocus &&
         (gti.hwndFocus == main || IsChild(main, gti.hwndFocus)) && !gti.hwndCapture &&
         !(gti.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE | GUI_SYSTEMMENUMODE));
}

// A visible popup menu of the process, or null.
HWND MenuPopupOf(DWORD pid) {
  // #32768 is the system's window class for popup menus.
  const std::vector<HWND> popups = TopLevelWindows(pid, L"#32768");
  return popups.empty() ? nullptr : popups.front();
}
}  // namespace

// Returns an empty string on success, otherwise the reason for the failure. Alt enters the menu
// bar at its first menu, Right moves to the second and Down opens it on its first item; for the
// last item, Up wraps round from there.
std::string OpenFromSecondMenu(const Process& tavik, HWND main, bool last) {
  // Menu mode ends when the window loses the activation or the keyboard
  // focus changes under it. An activation still on its way (a window shown
  // modally before hands the activation back by itself; SetForegroundWindow
  // reaches the program as a message) would close the menu Alt opens and
  // send the arrows to the file list: the program settles first, and each
  // time the menu is closed before its popup showed it is opened again.
  const DWORD thread = tavik.ThreadId();
  std::string failed;
  // A menu that closes too early is the one failure tried again; the others return at once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!WaitFor([&] { return IsWindowEnabled(main) && GuiOf(thread).hwndActive == main; }))
      return "the main window stayed disabled or inactive";
    if (GetForegroundWindow() != main) SetForegroundWindow(main);
    // A message sent now is handled after all sent before it, the
    // activation among them.
    if (!WaitFor([&] {
          DWORD_PTR ignored = 0;
          // Tested on both sides of the empty message, since messages handled in between may move
          // the activation or the focus.
          return InFrontWithTheKeyboard(thread, main) &&
                 SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, kHungMs, &ignored) &&
                 InFrontWithTheKeyboard(thread, main);
        }))
      return "the main window did not come to the foreground with the keyboard";
    PressKeys({VK_MENU});
    if (!WaitFor([&] {
          const GUITHREADINFO gti = GuiOf(thread);
          return (gti.flags & GUI_INMENUMODE) && gti.hwndMenuOwner == main;
        }))
      return "Alt did not enter the menu bar";
    PressKeys({VK_RIGHT});
    PressKeys({VK_DOWN});
    HWND popup = nullptr;
    WaitFor([&] {
      popup = MenuPopupOf(tavik.Id());
      // Leaving menu mode also ends the wait, so a menu that closed early is noticed without using
      // up the timeout.
      return popup || !(GuiOf(thread).flags & GUI_INMENUMODE);
    });
    // Menu mode is checked again because the popup may have closed since it was seen, and Return
    // would then go to the main window.
    if (popup && (GuiOf(thread).flags & GUI_INMENUMODE)) {
      if (last) PressKeys({VK_UP});
      PressKeys({VK_RETURN});
      return {};
    }
    failed = "Down did not open the menu";
    // Whatever the arrows did outside the menu is done before the next go.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, kHungMs, &ignored);
  }
  return failed + " (the menu closed before its popup showed, three times)";
}

}  // namespace tavik_test
