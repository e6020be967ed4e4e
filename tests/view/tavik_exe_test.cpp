// The real Tavik.exe in a process of its own, driven as a user would: F3,
// a path typed into the Open dialog, Enter; then the screen is read.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "handles.h"

namespace {

// CMake gives Unix paths on Linux; Wine sees the root as drive Z:.
std::wstring WindowsPath(const char* path) {
  // The first character alone decides the drive: /tmp/a.exe becomes Z:\tmp\a.exe, while C:/b/a.exe
  // only has its slashes turned.
  std::wstring out;
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // One more look after the deadline, so a condition that came true during the last sleep still
  // counts.
  return done();
}

// A null handle means none here, as CreateProcessW's handles are null until it succeeds.
struct HandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
using UniqueHandle = ui::UniqueHandle<HANDLE, HandleTraits>;

// Owns one run of the program and finds its windows by process id, so those of another running
// copy are not taken for its own.
class Program {
 public:
  Program() {
    std::wstring cmd = L"\"" + WindowsPath(TAVIK_EXE) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, hence the mutable buffer. On failure
    // process_ stays empty, which is what Started() reports.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    process_.Reset(pi.hProcess);
    // Closing the thread's handle at the end of the constructor does not stop the thread.
    UniqueHandle thread(pi.hThread);
    pid_ = pi.dwProcessId;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    // A wait of zero only asks whether the process still runs. This ends it when a failed ASSERT
    // leaves the test early; one that has already exited is left alone.
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.Get(), 99);
  }
  bool Started() const { return static_cast<bool>(process_); }
  HANDLE Process() const { return process_.Get(); }

  // Visible top-level windows of the program of the class (and with a child of that id).
  std::vector<HWND> Windows(const wchar_t* cls, int childId = 0) const {
    struct Q {
      DWORD pid;
      const wchar_t* cls;
      int childId;
      std::vector<HWND> found;
    } q{pid_, cls, childId, {}};
    // A lambda passed as a Windows callback cannot capture, so the query travels through the
    // LPARAM.
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* query = reinterpret_cast<Q*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          wchar_t name[64] = {};
          GetClassNameW(w, name, 64);
          if (pid == query->pid && IsWindowVisible(w) && std::wstring(name) == query->cls &&
              (!query->childId || GetDlgItem(w, query->childId)))
            query->found.push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&q));
    return q.found;
  }
  HWND WaitForWindow(const wchar_t* cls, int childId, int timeoutMs) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          auto all = Windows(cls, childId);
          found = all.empty() ? nullptr : all.front();
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }

 private:
  UniqueHandle process_;
  DWORD pid_ = 0;
};

void PostKey(HWND target, UINT vk) {
  // The scan code sits from bit 16 up, above a repeat count of 1; the release also sets bits 30
  // and 31. F3, scan code 0x3D, gives 0x003D0001 down and 0xC03D0001 up.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | (3u << 30));
}

// The screen's pixels over a window.
class Shot {
 public:
  explicit Shot(HWND wnd) {
    GetWindowRect(wnd, &rect_);
    const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    ui::WindowDC screen(nullptr);
    pixels_ = std::make_unique<fixtures::Canvas>(w, h);
    // Copied from the screen rather than asked of the window, so the shot holds what is really
    // displayed. Pixel() then counts from the window's top-left corner, frame included.
    BitBlt(pixels_->Dc(), 0, 0, w, h, screen.Get(), rect_.left, rect_.top, SRCCOPY);
  }
  COLORREF Pixel(int x, int y) const { return pixels_->Pixel(x, y); }

 private:
  RECT rect_{};
  std::unique_ptr<fixtures::Canvas> pixels_;
};

HWND FindChildOfClass(HWND parent, const wchar_t* cls) {
  struct Q {
    const wchar_t* cls;
    HWND found;
  } q{cls, nullptr};
  // EnumChildWindows also visits children of children, so the window may lie at any depth; the
  // first match stops the search.
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* query = reinterpret_cast<Q*>(lp);
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (std::wstring(name) != query->cls) return TRUE;
        query->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}

TEST(TavikExe, F3AndAPathShowTheBitmapAtTheDisplaysTopLeftCorner) {
  fixtures::TempDir dir;
  // Larger than the window: a red corner on blue, so the corner shows where it lands.
  fixtures::Bytes bmp = fixtures::SolidBitmap(800, 600, RGB(0, 0, 255));
  const std::size_t stride = 800 * 3;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // Rows are stored bottom up after 54 bytes of headers, so y = 0 is file row 599 and starts
      // at 54 + 599 * 2400 = 1437654. A row of 2400 bytes divides by four and needs no padding.
      const std::size_t at = 54 + static_cast<std::size_t>(599 - y) * stride + static_cast<std::size_t>(x) * 3;
      // Bytes run blue, green, red.
      bmp[at] = 0, bmp[at + 1] = 0, bmp[at + 2] = 255;
    }
  const std::wstring path = dir.Write(L"corner.bmp", bmp);

  Program tavik;
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.WaitForWindow(L"TavikForm", 0, 15000);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  // The outcome is not checked: Windows may refuse the foreground, and the key is posted straight
  // to the window anyway.
  WaitFor([&] { return GetForegroundWindow() == main; }, 3000);
  PostKey(main, VK_F3);
  HWND dialog = tavik.WaitForWindow(L"#32770", 0x470, 10000);
  ASSERT_NE(dialog, nullptr);
  // The dialog starts with the keyboard focus in its file-name box.
  HWND edit = nullptr;
  WaitFor(
      [&] {
        GUITHREADINFO gti{};
        gti.cbSize = sizeof(gti);
        // The focus belongs to another process's thread, where GetFocus would not see it.
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gti);
        wchar_t cls[16] = {};
        GetClassNameW(gti.hwndFocus, cls, 16);
        edit = _wcsicmp(cls, L"Edit") == 0 && IsChild(dialog, gti.hwndFocus) ? gti.hwndFocus : nullptr;
        return edit != nullptr;
      },
      5000);
  ASSERT_NE(edit, nullptr);
  // Posted messages keep their order, so Enter arrives behind the last character of the path.
  for (wchar_t ch : path) PostMessageW(edit, WM_CHAR, ch, 1);
  PostKey(edit, VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000));

  HWND image = FindChildOfClass(main, L"TavikImage");
  ASSERT_NE(image, nullptr);
  RECT r;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The image window taking the bitmap's size is the sign that the file was loaded.
        GetClientRect(image, &r);
        return r.right == 800 && r.bottom == 600;
      },
      10000));
  // The size can change before the painting reaches the screen, which the shot reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Only the visible part: the scroll box clips the image.
  HWND box = GetParent(image);
  Shot shot(box);
  RECT boxRect, imageRect;
  GetWindowRect(box, &boxRect);
  GetWindowRect(image, &imageRect);
  // Where the image starts within the shot, whatever border or scroll offset the box has.
  const int ox = imageRect.left - boxRect.left, oy = imageRect.top - boxRect.top;
  EXPECT_EQ(shot.Pixel(ox, oy), RGB(255, 0, 0));
  // The red corner is 60 by 40, so (59, 39) is its last pixel, and x = 60 or y = 40 is already
  // blue. A shift by one pixel either way fails one of these checks.
  EXPECT_EQ(shot.Pixel(ox + 59, oy + 39), RGB(255, 0, 0));
  EXPECT_EQ(shot.Pixel(ox + 60, oy + 10), RGB(0, 0, 255));
  EXPECT_EQ(shot.Pixel(ox + 10, oy + 40), RGB(0, 0, 255));
  EXPECT_EQ(shot.Pixel(ox + 200, oy + 200), RGB(0, 0, 255));

  PostMessageW(main, WM_CLOSE, 0, 0);
  // The program must end by itself before the destructor runs, or its exit code would be the 99 of
  // TerminateProcess.
  ASSERT_EQ(WaitForSingleObject(tavik.Process(), 10000), WAIT_OBJECT_0);
  // Starts at a failing value, so a code that could not be read does not pass for 0.
  DWORD code = 99;
  GetExitCodeProcess(tavik.Process(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
