// Starts the real programs in processes of their own and drives them from
// outside, as a user would: keys, the screen, the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// CMake gives Unix paths on Linux; Wine sees the root as drive Z:.
std::wstring WindowsPath(const char* path) {
  std::wstring out;
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

class Process {
 public:
  Process(const char* exe, int showCommand) {
    std::wstring cmd = L"\"" + WindowsPath(exe) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showCommand);
    started_ = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }

  // A visible top-level window of this process with the class and caption.
  HWND FindWindowOf(const wchar_t* cls, const wchar_t* caption, int timeoutMs) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          struct Q {
            DWORD pid;
            const wchar_t *cls, *caption;
            HWND* out;
          } q{pi_.dwProcessId, cls, caption, &found};
          EnumWindows(
              [](HWND w, LPARAM lp) -> BOOL {
                auto* query = reinterpret_cast<Q*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t c[64] = {}, t[128] = {};
                GetClassNameW(w, c, 64);
                GetWindowTextW(w, t, 128);
                if (pid == query->pid && IsWindowVisible(w) && wcscmp(c, query->cls) == 0 &&
                    wcscmp(t, query->caption) == 0) {
                  *query->out = w;
                  return FALSE;
                }
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&q));
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }

  // The exit code, or -1 if the process is still running after the timeout.
  long ExitCode(int timeoutMs) const {
    if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// The client area of a window as it is on screen, top-down BGRX.
struct Shot {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  COLORREF At(int x, int y) const {
    DWORD p = pixels[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void SaveBmp(const std::string& path) const {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = -height;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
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
};

Shot CaptureClient(HWND wnd) {
  RECT r;
  GetClientRect(wnd, &r);
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  Shot s;
  s.width = r.right;
  s.height = r.bottom;
  s.pixels.resize(static_cast<size_t>(s.width) * s.height);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = s.width;
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, s.width, s.height, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  memcpy(s.pixels.data(), bits, s.pixels.size() * 4);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

void PressKeys(std::initializer_list<WORD> downThenUp) {
  std::vector<INPUT> in;
  for (WORD vk : downThenUp) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    in.push_back(i);
  }
  for (auto it = downThenUp.end(); it != downThenUp.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

bool Near(COLORREF a, COLORREF b) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(GetRValue(a), GetRValue(b)) <= 8 && d(GetGValue(a), GetGValue(b)) <= 8 && d(GetBValue(a), GetBValue(b)) <= 8;
}

TEST(TavikExe, ShowsTheLaidOutWindowAndAltXEndsWithExitCodeZero) {
  Process tavik(TAVIK_EXE, SW_SHOWNORMAL);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", L"Tavik", 20000);
  ASSERT_NE(main, nullptr) << "no main window";
  RECT cr;
  GetClientRect(main, &cr);
  EXPECT_EQ(cr.right, 617);
  EXPECT_EQ(cr.bottom, 408);
  EXPECT_FALSE(IsZoomed(main));

  // Let it paint, then read the screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Shot shot = CaptureClient(main);
  shot.SaveBmp(std::string(SCREENSHOT_DIR) + "/e2e-main-window.bmp");
  const COLORREF face = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const struct {
    int x, y;
    COLORREF color;
    const char* what;
  } probes[] = {
      {500, 0, highlight, "top bevel of the settings panel"},
      {500, 27, shadow, "bottom bevel of the settings panel"},
      {70, 28 + 60, white, "inside the folder list"},
      {70, 28 + 200, white, "inside the file list"},
      {120, 28 + 110, face, "the panel beside the label"},
      {400, 250, face, "the empty display area"},
      {600, 400, face, "the display area's far corner"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.color))
        << p.what << " at " << p.x << "," << p.y << " is " << std::hex << shot.At(p.x, p.y);
  int dark = 0;  // the label "Список файлов:" is drawn in dark text
  for (int y = 28 + 103; y < 28 + 116; ++y)
    for (int x = 3; x < 84; ++x) dark += GetRValue(shot.At(x, y)) < 100;
  EXPECT_GT(dark, 40) << "label text missing";

  SetForegroundWindow(main);
  PressKeys({VK_MENU, 'X'});
  EXPECT_EQ(tavik.ExitCode(10000), 0);
}

TEST(TavikExe, ShowCommandThreeStartsMaximised) {
  Process tavik(TAVIK_EXE, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", L"Tavik", 20000);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(WaitFor([&] { return IsZoomed(main) != FALSE; }, 3000));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(10000), 0);
}

TEST(StartupFailure, MissingDescriptionShowsApplicationErrorAndExitsWithOne) {
  Process app(MISSING_FORM_EXE, SW_SHOWNORMAL);
  ASSERT_TRUE(app.Started());
  HWND box = app.FindWindowOf(L"#32770", L"Application Error", 20000);
  ASSERT_NE(box, nullptr) << "no Application Error box";
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND w, LPARAM lp) -> BOOL {
        wchar_t buf[512] = {};
        GetWindowTextW(w, buf, 512);
        auto* out = reinterpret_cast<std::wstring*>(lp);
        if (wcslen(buf) > out->size()) *out = buf;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  const std::wstring head = L"Exception EResNotFound in module missing_form_app.exe at ";
  EXPECT_EQ(text.substr(0, head.size()), head) << std::string(text.begin(), text.end());
  const std::wstring tail = L".\nResource TMISSINGFORM not found.\n";
  ASSERT_GE(text.size(), tail.size());
  // The message box may turn "\n" into "\r\n"; compare without carriage returns.
  std::wstring plain;
  for (wchar_t c : text)
    if (c != L'\r') plain += c;
  EXPECT_EQ(plain.substr(plain.size() - tail.size()), tail) << std::string(text.begin(), text.end());
  // The address is 16 hex digits between the module name and the full stop.
  EXPECT_EQ(plain.size(), head.size() + 16 + tail.size());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(app.ExitCode(10000), 1);
}

}  // namespace
