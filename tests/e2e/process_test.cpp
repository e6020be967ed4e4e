// Starts the real programs in processes of their own and drives them from
// outside, as a user would: keys, the screen, the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tavik_process.h"

namespace {

using tavik_test::CaptureClient;
using tavik_test::PressKeys;
using tavik_test::Process;
using tavik_test::Shot;
using tavik_test::WaitFor;

bool Near(COLORREF a, COLORREF b) { return tavik_test::Near(a, b, 8); }

TEST(TavikExe, ShowsTheLaidOutWindowAndAltXEndsWithExitCodeZero) {
  // A folder of known, short contents, so that the folder list's text
  // stays clear of the pixels read below wherever the build lives.
  const wchar_t* folder = L"C:\\tavik-e2e";
  CreateDirectoryW(folder, nullptr);
  Process tavik(TAVIK_EXE, SW_SHOWNORMAL, folder);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", L"Tavik");
  ASSERT_NE(main, nullptr) << "no main window";
  RECT cr;
  GetClientRect(main, &cr);
  EXPECT_EQ(cr.right, 617);
  EXPECT_EQ(cr.bottom, 408);
  EXPECT_FALSE(IsZoomed(main));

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
  auto darkInLabel = [](const Shot& s) {
    int dark = 0;  // the label "Список файлов:" is drawn in dark text
    for (int y = 28 + 103; y < 28 + 116; ++y)
      for (int x = 3; x < 84; ++x) dark += GetRValue(s.At(x, y)) < 100;
    return dark;
  };
  // The screen is read once it shows the painted window, however long the
  // painting takes; a window that never does fails below on what it shows.
  Shot shot;
  WaitFor([&] {
    shot = CaptureClient(main);
    if (shot.width <= 600 || shot.height <= 400) return false;
    for (const auto& p : probes)
      if (!Near(shot.At(p.x, p.y), p.color)) return false;
    return darkInLabel(shot) > 40;
  });
  shot.SaveBmp(std::string(SCREENSHOT_DIR) + "/e2e-main-window.bmp");
  ASSERT_TRUE(shot.width > 600 && shot.height > 400) << "the screen could not be read";
  for (const auto& p : probes)
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.color))
        << p.what << " at " << p.x << "," << p.y << " is " << std::hex << shot.At(p.x, p.y);
  EXPECT_GT(darkInLabel(shot), 40) << "label text missing";

  // Keys go to the foreground window.
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }));
  PressKeys({VK_MENU, 'X'});
  EXPECT_EQ(tavik.ExitCode(), 0);
}

TEST(TavikExe, ShowCommandThreeStartsMaximised) {
  Process tavik(TAVIK_EXE, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", L"Tavik");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(WaitFor([&] { return IsZoomed(main) != FALSE; }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

TEST(StartupFailure, MissingDescriptionShowsApplicationErrorAndExitsWithOne) {
  Process app(MISSING_FORM_EXE, SW_SHOWNORMAL);
  ASSERT_TRUE(app.Started());
  HWND box = app.FindWindowOf(L"#32770", L"Application Error");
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
  EXPECT_EQ(app.ExitCode(), 1);
}

}  // namespace
