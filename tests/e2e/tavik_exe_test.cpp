// The real Tavik.exe in a process of its own, driven as a user would: F3,
// a path typed into the Open dialog, Enter; then the screen is read.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::WaitFor;

void PostKey(HWND target, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | (3u << 30));
}

HWND FindChildOfClass(HWND parent, const wchar_t* cls) {
  const std::vector<HWND> all = tavik_test::ChildrenOfClass(parent, cls);
  return all.empty() ? nullptr : all.front();
}

TEST(TavikExe, F3AndAPathShowTheBitmapAtTheDisplaysTopLeftCorner) {
  tavik_test::TempDir dir;
  // Larger than the window: a red corner on blue, so the corner shows where it lands.
  fixtures::Bytes bmp = fixtures::SolidBmp24(800, 600, RGB(0, 0, 255));
  const std::size_t stride = 800 * 3;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(599 - y) * stride + static_cast<std::size_t>(x) * 3;
      bmp[at] = 0, bmp[at + 1] = 0, bmp[at + 2] = 255;
    }
  const std::wstring path = dir.Write(L"corner.bmp", bmp);

  tavik_test::Process tavik(TAVIK_EXE);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  WaitFor([&] { return GetForegroundWindow() == main; });
  PostKey(main, VK_F3);
  HWND dialog = tavik.FindWindowOf(L"#32770", nullptr, tavik_test::kHungMs, 0x470);
  ASSERT_NE(dialog, nullptr);
  // The dialog starts with the keyboard focus in its file-name box.
  HWND edit = nullptr;
  WaitFor(
      [&] {
        HWND focus = tavik_test::FocusOf(GetWindowThreadProcessId(dialog, nullptr));
        edit = _wcsicmp(tavik_test::ClassOf(focus).c_str(), L"Edit") == 0 && IsChild(dialog, focus) ? focus : nullptr;
        return edit != nullptr;
      });
  ASSERT_NE(edit, nullptr);
  for (wchar_t ch : path) PostMessageW(edit, WM_CHAR, ch, 1);
  PostKey(edit, VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));

  HWND image = FindChildOfClass(main, L"TavikImage");
  ASSERT_NE(image, nullptr);
  RECT r;
  ASSERT_TRUE(WaitFor(
      [&] {
        GetClientRect(image, &r);
        return r.right == 800 && r.bottom == 600;
      }));
  // Only the visible part: the scroll box clips the image.
  HWND box = GetParent(image);
  RECT boxRect, imageRect;
  GetWindowRect(box, &boxRect);
  GetWindowRect(image, &imageRect);
  const int ox = imageRect.left - boxRect.left, oy = imageRect.top - boxRect.top;
  // Read once the picture is painted there, however long that takes.
  tavik_test::Shot shot;
  WaitFor([&] {
    shot = tavik_test::CaptureWindow(box);
    if (shot.width <= ox + 200 || shot.height <= oy + 200) return false;
    return shot.At(ox, oy) == RGB(255, 0, 0) && shot.At(ox + 59, oy + 39) == RGB(255, 0, 0) &&
           shot.At(ox + 60, oy + 10) == RGB(0, 0, 255) && shot.At(ox + 10, oy + 40) == RGB(0, 0, 255) &&
           shot.At(ox + 200, oy + 200) == RGB(0, 0, 255);
  });
  ASSERT_TRUE(shot.width > ox + 200 && shot.height > oy + 200) << "the screen could not be read";
  EXPECT_EQ(shot.At(ox, oy), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(ox + 59, oy + 39), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(ox + 60, oy + 10), RGB(0, 0, 255));
  EXPECT_EQ(shot.At(ox + 10, oy + 40), RGB(0, 0, 255));
  EXPECT_EQ(shot.At(ox + 200, oy + 200), RGB(0, 0, 255));

  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(tavik.Handle(), tavik_test::kHungMs), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(tavik.Handle(), &code);
  EXPECT_EQ(code, 0u);
}

// The file names of the modules loaded in the process, in lower case.
std::vector<std::wstring> ModulesOf(DWORD pid) {
  std::vector<std::wstring> names;
  HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (raw == INVALID_HANDLE_VALUE) return names;
  ui::UniqueKernel snapshot(raw);
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32FirstW(snapshot.Get(), &entry); more; more = Module32NextW(snapshot.Get(), &entry)) {
    std::wstring name = entry.szModule;
    for (auto& ch : name) ch = static_cast<wchar_t>(std::towlower(ch));
    names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::wstring>& modules, const wchar_t* name) {
  return std::find(modules.begin(), modules.end(), name) != modules.end();
}

// The libraries of the dialogs, printing, network drives and the shell wait
// for their first use; the main window shows without them.
TEST(TavikExe, StartsWithoutTheLibrariesOfDialogsPrintingNetworkAndShellAndLoadsThemWhenUsed) {
  tavik_test::Process tavik(TAVIK_EXE);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);
  HWND files = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        files = FindChildOfClass(main, L"ListBox");
        return files && !GetUpdateRect(main, nullptr, FALSE) && !GetUpdateRect(files, nullptr, FALSE);
      }));
  const std::vector<std::wstring> atStart = ModulesOf(tavik.Id());
  ASSERT_TRUE(Has(atStart, L"user32.dll")) << "the process's modules cannot be read";
  for (const wchar_t* name : {L"comdlg32.dll", L"winspool.drv", L"mpr.dll", L"shell32.dll", L"windowscodecs.dll"})
    EXPECT_FALSE(Has(atStart, name)) << std::string(name, name + wcslen(name)) << " loaded at start-up";

  SetForegroundWindow(main);
  WaitFor([&] { return GetForegroundWindow() == main; });
  PostKey(main, VK_F3);
  HWND dialog = tavik.FindWindowOf(L"#32770", nullptr, tavik_test::kHungMs, 0x470);
  ASSERT_NE(dialog, nullptr) << "the Open dialog did not show";
  EXPECT_TRUE(Has(ModulesOf(tavik.Id()), L"comdlg32.dll"));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(tavik.Handle(), tavik_test::kHungMs), WAIT_OBJECT_0);
}

}  // namespace
