// The real Tavik.exe, started in a folder the test makes and driven with
// real key presses: into a subfolder by the folder list, then the first
// picture by the file list, read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace {

std::wstring WindowsPath(const char* path) {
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
  return done();
}

class Tavik {
 public:
  explicit Tavik(const std::wstring& startFolder) {
    std::wstring cmd = L"\"" + WindowsPath(TAVIK_EXE) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    started_ = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, startFolder.c_str(), &si,
                              &pi_) != FALSE;
  }
  Tavik(const Tavik&) = delete;
  Tavik& operator=(const Tavik&) = delete;
  ~Tavik() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }
  DWORD ThreadId() const { return pi_.dwThreadId; }

  HWND MainWindow(int timeoutMs) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          struct Q {
            DWORD pid;
            HWND* out;
          } q{pi_.dwProcessId, &found};
          EnumWindows(
              [](HWND w, LPARAM lp) -> BOOL {
                auto* query = reinterpret_cast<Q*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 64);
                if (pid != query->pid || !IsWindowVisible(w) || wcscmp(cls, L"TavikForm") != 0) return TRUE;
                *query->out = w;
                return FALSE;
              },
              reinterpret_cast<LPARAM>(&q));
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }

  HWND Focus() const {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof(gti);
    GetGUIThreadInfo(pi_.dwThreadId, &gti);
    return gti.hwndFocus;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

void Press(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// The window's client area as on screen.
std::vector<COLORREF> Capture(HWND wnd, int& width, int& height) {
  RECT r;
  GetClientRect(wnd, &r);
  width = r.right;
  height = r.bottom;
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  std::vector<COLORREF> out;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

std::wstring ClassOf(HWND wnd) {
  wchar_t buf[64] = {};
  GetClassNameW(wnd, buf, 64);
  return buf;
}

TEST(TavikBrowserE2E, OpenAFolderByKeyboardThenDownInTheFileListShowsItsFirstPicture) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring start = std::wstring(temp) + L"tavik-e2e-" + std::to_wstring(GetCurrentProcessId());
  browser_test::RemoveTree(start);
  CreateDirectoryW(start.c_str(), nullptr);
  CreateDirectoryW((start + L"\\show").c_str(), nullptr);
  ASSERT_TRUE(browser_test::WriteBytes(start + L"\\show\\red.bmp", browser_test::Bmp(64, 48, RGB(255, 0, 0))));
  ASSERT_TRUE(browser_test::WriteBytes(start + L"\\show\\notes.txt", "not a picture"));

  {
    Tavik tavik(start);
    ASSERT_TRUE(tavik.Started());
    HWND main = tavik.MainWindow(20000);
    ASSERT_NE(main, nullptr) << "no main window";
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }, 5000));
    HWND folders = tavik.Focus();
    EXPECT_EQ(ClassOf(folders), L"ListBox") << "the folder list has the focus at start";

    // The start folder is the highlighted entry; its only subfolder is next.
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_TAB);
    HWND files = tavik.Focus();
    EXPECT_NE(files, folders);
    EXPECT_EQ(ClassOf(files), L"ListBox");
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(files, LB_GETCOUNT, 0, 0) == 1; }, 3000))
        << "the file list shows the one picture of the opened folder";
    Press(VK_DOWN);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    int w = 0, h = 0;
    std::vector<COLORREF> shot = Capture(main, w, h);
    // Keep the screenshot for people to look at.
    {
      std::string path = std::string(SCREENSHOT_DIR) + "/browser-e2e.ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (COLORREF c : shot) {
          const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
          std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
      }
    }
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * w + x]; };
    // The picture sits at the display area's top-left corner (144, 28 plus the border).
    int red = 0;
    for (int y = 28; y < 28 + 60; ++y)
      for (int x = 144; x < 144 + 80; ++x) red += at(x, y) == RGB(255, 0, 0);
    EXPECT_EQ(red, 64 * 48) << "the 64 by 48 red picture is on screen";
    EXPECT_NE(at(144 + 80, 28 + 20), RGB(255, 0, 0)) << "and ends at its own width";
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
  browser_test::RemoveTree(start);
}

}  // namespace
