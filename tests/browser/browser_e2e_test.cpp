// The real Tavik.exe, started in a folder the test makes and driven with
// real key presses: into a subfolder by the folder list, then the first
// picture by the file list, read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "files.h"
#include "tavik_process.h"

namespace {

using tavik_test::ClassOf;
using tavik_test::WaitFor;

void Press(WORD vk) {
  tavik_test::PressKeys({vk});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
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
    tavik_test::Process tavik(TAVIK_EXE, SW_SHOWNORMAL, start.c_str());
    ASSERT_TRUE(tavik.Started());
    HWND main = tavik.FindWindowOf(L"TavikForm", nullptr, 20000);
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

    const tavik_test::Shot shot = tavik_test::CaptureClient(main);
    const int w = shot.width, h = shot.height;
    // Keep the screenshot for people to look at.
    {
      std::string path = std::string(SCREENSHOT_DIR) + "/browser-e2e.ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const COLORREF c = shot.At(x, y);
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, f);
          }
        std::fclose(f);
      }
    }
    auto at = [&](int x, int y) { return shot.At(x, y); };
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
