// The real Tavik.exe, started in a folder the test makes and driven with
// real key presses: into a subfolder by the folder list, then the first
// picture by the file list, read back from the screen; and the names of its
// lists read from this process, as a screen reader reads them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::ClassOf;
using tavik_test::WaitFor;

// A 24-bit bitmap file filled with one colour.
fixtures::Bytes Bmp(int w, int h, COLORREF colour) { return fixtures::SolidBmp24(w, h, colour, {false, true}); }

using tavik_test::PressKey;

TEST(TavikBrowserE2E, OpenAFolderByKeyboardThenDownInTheFileListShowsItsFirstPicture) {
  const tavik_test::TempDir folder(L"tavik-e2e-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring& start = folder.Path();
  CreateDirectoryW((start + L"\\show").c_str(), nullptr);
  ASSERT_TRUE(tavik_test::WriteBytes(start + L"\\show\\red.bmp", Bmp(64, 48, RGB(255, 0, 0))));
  ASSERT_TRUE(tavik_test::WriteBytes(start + L"\\show\\notes.txt", "not a picture"));

  {
    tavik_test::Process tavik(TAVIK_EXE, SW_SHOWNORMAL, start.c_str());
    ASSERT_TRUE(tavik.Started());
    HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
    ASSERT_NE(main, nullptr) << "no main window";
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }));
    HWND folders = tavik.Focus();
    EXPECT_EQ(ClassOf(folders), L"ListBox") << "the folder list has the focus at start";

    // The start folder is the highlighted entry; its only subfolder is next.
    // Each key goes where the one before leaves the focus, so each waits
    // for what the one before does.
    const LRESULT startEntry = SendMessageW(folders, LB_GETCURSEL, 0, 0);
    PressKey(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(folders, LB_GETCURSEL, 0, 0) == startEntry + 1; }))
        << "Down did not move to the subfolder";
    PressKey(VK_RETURN);
    // Opened: the other list, the file list, shows the subfolder's one picture.
    HWND fileList = nullptr;
    for (HWND list : tavik_test::ChildrenOfClass(main, L"ListBox"))
      if (list != folders) fileList = list;
    ASSERT_NE(fileList, nullptr);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(fileList, LB_GETCOUNT, 0, 0) == 1; }))
        << "Enter did not open the subfolder";
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] {
      HWND focus = tavik.Focus();
      return focus && focus != folders;
    })) << "Tab did not move the focus";
    HWND files = tavik.Focus();
    EXPECT_NE(files, folders);
    EXPECT_EQ(ClassOf(files), L"ListBox");
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(files, LB_GETCOUNT, 0, 0) == 1; }))
        << "the file list shows the one picture of the opened folder";
    PressKey(VK_DOWN);
    // Read once the picture is on screen, however long that takes.
    auto redIn = [](const tavik_test::Shot& s) {
      int red = 0;
      for (int y = 28; y < 28 + 60 && y < s.height; ++y)
        for (int x = 144; x < 144 + 80 && x < s.width; ++x) red += s.At(x, y) == RGB(255, 0, 0);
      return red;
    };
    WaitFor([&] { return redIn(tavik_test::CaptureClient(main)) == 64 * 48; });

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
    EXPECT_EQ(redIn(shot), 64 * 48) << "the 64 by 48 red picture is on screen";
    EXPECT_NE(at(144 + 80, 28 + 20), RGB(255, 0, 0)) << "and ends at its own width";
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
}

// Every entry of a list or combo box as another process reads it.
std::vector<std::wstring> NamesOf(HWND wnd, bool combo) {
  const UINT countMsg = combo ? CB_GETCOUNT : LB_GETCOUNT, lenMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
             textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
  std::vector<std::wstring> names;
  const LRESULT count = SendMessageW(wnd, countMsg, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(wnd, lenMsg, static_cast<WPARAM>(i), 0);
    std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    const LRESULT got = SendMessageW(wnd, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    names.push_back(text);
  }
  return names;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The folder list's entries for a folder: the drive root, each folder on
// the way, the folder itself, then its subfolders; letter case aside.
std::vector<std::wstring> FolderEntries(const std::wstring& folder, std::vector<std::wstring> subfolders) {
  std::vector<std::wstring> entries;
  for (size_t start = 0, end; start <= folder.size(); start = end + 1) {
    end = folder.find(L'\\', start);
    if (end == std::wstring::npos) end = folder.size();
    entries.push_back(Lower(folder.substr(start, end - start)));
  }
  entries[0] += L"\\";
  for (auto& s : subfolders) entries.push_back(Lower(s));
  return entries;
}

std::vector<std::wstring> Lowered(std::vector<std::wstring> v) {
  for (auto& s : v) s = Lower(s);
  return v;
}

TEST(TavikBrowserE2E, AnotherProcessReadsTheNamesOfTheDriveBoxFolderListAndFileList) {
  const tavik_test::TempDir folder(L"tavik-names-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring& start = folder.Path();
  for (const wchar_t* sub : {L"Beta", L"alpha", L"alpha\\inner"}) CreateDirectoryW((start + L"\\" + sub).c_str(), nullptr);
  for (const wchar_t* name : {L"b.bmp", L"A.bmp", L"alpha\\z.bmp", L"alpha\\y.bmp"})
    ASSERT_TRUE(tavik_test::WriteBytes(start + L"\\" + name, Bmp(4, 4, RGB(0, 0, 255))));
  ASSERT_TRUE(tavik_test::WriteBytes(start + L"\\notes.txt", "not a picture"));
  wchar_t full[MAX_PATH] = {};
  GetLongPathNameW(start.c_str(), full, MAX_PATH);

  {
    tavik_test::Process tavik(TAVIK_EXE, SW_SHOWNORMAL, start.c_str());
    ASSERT_TRUE(tavik.Started());
    HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
    ASSERT_NE(main, nullptr) << "no main window";
    const std::vector<HWND> lists = tavik_test::ChildrenOfClass(main, L"ListBox");
    const std::vector<HWND> combos = tavik_test::ChildrenOfClass(main, L"ComboBox");
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_FALSE(combos.empty());
    // The folder list stands above the file list.
    RECT a, b;
    GetWindowRect(lists[0], &a);
    GetWindowRect(lists[1], &b);
    const HWND folders = a.top < b.top ? lists[0] : lists[1], files = a.top < b.top ? lists[1] : lists[0];
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(files, LB_GETCOUNT, 0, 0) == 2; }));

    EXPECT_EQ(Lowered(NamesOf(folders, false)), FolderEntries(full, {L"alpha", L"Beta"}));
    EXPECT_EQ(NamesOf(files, false), (std::vector<std::wstring>{L"A.bmp", L"b.bmp"}));
    // The drive box is the one whose entries are drives; the start folder's is chosen.
    HWND drives = nullptr;
    for (HWND c : combos) {
      const std::vector<std::wstring> names = NamesOf(c, true);
      if (!names.empty() && names[0].size() >= 2 && names[0][1] == L':') drives = c;
    }
    ASSERT_NE(drives, nullptr) << "no box lists the drives";
    const LRESULT chosen = SendMessageW(drives, CB_GETCURSEL, 0, 0);
    ASSERT_GE(chosen, 0);
    const std::wstring drive = NamesOf(drives, true)[static_cast<size_t>(chosen)];
    EXPECT_EQ(drive.substr(0, 3), Lower(std::wstring(full, 2)) + L" ") << "the chosen drive's entry";

    // Into alpha by keyboard: both lists hold the new folder's names.
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() == folders; }));
    // Enter opens the entry Down moved to: it waits for that.
    const LRESULT startEntry = SendMessageW(folders, LB_GETCURSEL, 0, 0);
    PressKey(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(folders, LB_GETCURSEL, 0, 0) == startEntry + 1; }))
        << "Down did not move to alpha";
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(files, LB_GETCOUNT, 0, 0) == 2 && NamesOf(files, false)[0] == L"y.bmp"; }));
    EXPECT_EQ(Lowered(NamesOf(folders, false)), FolderEntries(std::wstring(full) + L"\\alpha", {L"inner"}));
    EXPECT_EQ(NamesOf(files, false), (std::vector<std::wstring>{L"y.bmp", L"z.bmp"}));
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
}

}  // namespace
