// The real Tavik.exe, driven from outside: F3 opens a JPEG, the screen
// shows its pixels, and a pick in the scale box shrinks the display.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"

namespace {

std::wstring WindowsPath(const char* path) {
  std::wstring out;
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

// Asks every 25 ms and once more after the deadline, so a state reached during the last sleep
// still counts, and a timeout of 0 still asks once.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

std::wstring TextOf(HWND w) {
  // The zeroed buffer makes a failed read come back as an empty string; captions are cut at 255
  // characters.
  wchar_t buf[256] = {};
  GetWindowTextW(w, buf, 256);
  return buf;
}

struct Tavik {
  PROCESS_INFORMATION pi{};
  bool started = false;
  Tavik() {
    // The quotes keep a path with spaces in one piece. CreateProcessW may write into its command
    // line, hence a string of our own and not a literal.
    std::wstring cmd = L"\"" + WindowsPath(TAVIK_EXE) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
  }
  // A copy would close the same two handles a second time.
  Tavik(const Tavik&) = delete;
  Tavik& operator=(const Tavik&) = delete;
  ~Tavik() {
    if (!started) return;
    // The zero wait only asks whether the process still runs. After a failed assertion it does,
    // and it is ended here so that it does not outlive the test.
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // A visible top-level window of the process with the class and caption.
  HWND Find(const wchar_t* cls, const wchar_t* caption, int timeoutMs) const {
    // A callback for EnumWindows cannot capture, so the query and its answer travel through the
    // LPARAM.
    struct Q {
      DWORD pid;
      const wchar_t *cls, *caption;
      HWND found;
    } q{pi.dwProcessId, cls, caption, nullptr};
    WaitFor(
        [&] {
          EnumWindows(
              [](HWND w, LPARAM lp) -> BOOL {
                auto* query = reinterpret_cast<Q*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t c[64] = {};
                GetClassNameW(w, c, 64);
                // The process id matters because #32770 is the class of every standard dialog,
                // whichever program owns it.
                if (pid == query->pid && IsWindowVisible(w) && wcscmp(c, query->cls) == 0 &&
                    TextOf(w) == query->caption) {
                  query->found = w;
                  // FALSE ends the enumeration at the first match.
                  return FALSE;
                }
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&q));
          return q.found != nullptr;
        },
        timeoutMs);
    return q.found;
  }
};

// EnumChildWindows also descends into children of children, so controls nested in panels are
// found. Callers that need an order must sort.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* cls) {
  struct Q {
    const wchar_t* cls;
    std::vector<HWND> found;
  } q{cls, {}};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* query = reinterpret_cast<Q*>(lp);
        wchar_t c[64] = {};
        GetClassNameW(w, c, 64);
        if (wcscmp(c, query->cls) == 0) query->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}

SIZE SizeOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// What the screen shows of a window at (x, y) of its client area.
COLORREF ScreenPixel(HWND w, int x, int y) {
  // Reads the screen and not the window's own DC, so the pixel is what a user sees, including
  // anything lying over the window.
  POINT p{x, y};
  ClientToScreen(w, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

bool Near(COLORREF a, COLORREF b) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  // Each channel may be off by 24, which leaves room for JPEG loss: 220 matches 196 but not 195.
  return d(GetRValue(a), GetRValue(b)) <= 24 && d(GetGValue(a), GetGValue(b)) <= 24 &&
         d(GetBValue(a), GetBValue(b)) <= 24;
}

// Input goes to whatever window has the focus, so bring the target to the front first. With alt
// the order is Alt down, key down, key up, Alt up, sent as one batch so that no other input falls
// in between.
void PressKey(WORD vk, bool alt = false) {
  std::vector<INPUT> in;
  auto key = [&](WORD k, DWORD flags) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = flags;
    in.push_back(i);
  };
  if (alt) key(VK_MENU, 0);
  key(vk, 0);
  key(vk, KEYEVENTF_KEYUP);
  if (alt) key(VK_MENU, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// A solid red picture.
std::vector<std::uint8_t> RedJpeg() {
  jpegtest::JpegSpec spec;
  spec.width = 400;
  spec.height = 300;
  spec.solid = true;
  spec.colour[0] = 220;
  spec.colour[1] = 40;
  spec.colour[2] = 40;
  return jpegtest::MakeJpeg(spec);
}

}  // namespace

TEST(TavikExeJpeg, F3OpensAJpegItsPixelsShowAndAScalePickShrinksIt) {
  const std::wstring path = jpegtest::WriteTempFile(L"e2e.jpg", RedJpeg());
  Tavik tavik;
  ASSERT_TRUE(tavik.started);
  HWND main = tavik.Find(L"TavikForm", L"Tavik", 20000);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  PressKey(VK_F3);
  HWND dialog = tavik.Find(L"#32770", L"Open", 10000);
  ASSERT_NE(dialog, nullptr) << "F3 opened no Open dialog";
  // The file name box: cmb13 in the explorer-style dialog, edt1 in the old one.
  HWND name = nullptr;
  WaitFor([&] { return (name = GetDlgItem(dialog, 0x47C)) || (name = GetDlgItem(dialog, 0x480)); }, 5000);
  ASSERT_NE(name, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  // Posted, not sent, so the test does not wait inside the dialog's handling of OK.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));

  // The caption is the sign that the picture was decoded; the size and pixel checks below rely on
  // it.
  EXPECT_TRUE(WaitFor([&] { return TextOf(main) == L"Tavik - Картинка Загружена"; }, 10000)) << "no decode";
  const std::vector<HWND> images = ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images[0];
  EXPECT_TRUE(WaitFor([&] { return SizeOf(image).cx == 400 && SizeOf(image).cy == 300; }, 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40))) << std::hex << ScreenPixel(image, 100, 100);

  // The scale box is the first box right of the drive box.
  std::vector<HWND> boxes = ChildrenOfClass(main, L"ComboBox");
  std::sort(boxes.begin(), boxes.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  ASSERT_GE(boxes.size(), 5u);
  HWND scale = boxes[1];
  ASSERT_EQ(SendMessageW(scale, CB_GETCOUNT, 0, 0), 4);
  ASSERT_EQ(SendMessageW(scale, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(scale));
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is told by hand, as if the user had picked
  // the entry.
  SendMessageW(scale, CB_SETCURSEL, 3, 0);
  SendMessageW(GetParent(scale), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(scale), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(scale));
  // Entry 3 is 1:8: 400 / 8 = 50, and 300 / 8 = 37.5 rounds up to 38.
  EXPECT_TRUE(WaitFor([&] { return SizeOf(image).cx == 50 && SizeOf(image).cy == 38; }, 5000))
      << SizeOf(image).cx << " x " << SizeOf(image).cy;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Near(ScreenPixel(image, 25, 19), RGB(220, 40, 40))) << std::hex << ScreenPixel(image, 25, 19);
  // (100, 100) was inside the picture at full size and lies outside 50 x 38, so red here would be
  // left over from the old display.
  EXPECT_FALSE(Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40))) << "the display did not shrink on screen";

  SetForegroundWindow(main);
  // Alt+X must end the program by itself; the destructor then has only handles to close.
  PressKey('X', true);
  EXPECT_EQ(WaitForSingleObject(tavik.pi.hProcess, 10000), WAIT_OBJECT_0);
}
