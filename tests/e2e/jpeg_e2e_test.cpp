// The real Tavik.exe, driven from outside: F3 opens a JPEG, the screen
// shows its pixels, and a pick in the scale box shrinks the display.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/jpeg.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::ChildrenOfClass;
using tavik_test::ScreenPixel;
using tavik_test::TextOf;
using tavik_test::WaitFor;

SIZE SizeOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {r.right - r.left, r.bottom - r.top};
}

bool Near(COLORREF a, COLORREF b) { return tavik_test::Near(a, b, 24); }

void PressKey(WORD vk, bool alt = false) {
  if (alt)
    tavik_test::PressKeys({VK_MENU, vk});
  else
    tavik_test::PressKeys({vk});
}

// A solid red picture.
std::vector<std::uint8_t> RedJpeg() {
  fixtures::JpegShape shape;
  shape.width = 400;
  shape.height = 300;
  shape.solid = true;
  shape.colour[0] = 220;
  shape.colour[1] = 40;
  shape.colour[2] = 40;
  return fixtures::MakeJpeg(shape);
}

}  // namespace

TEST(TavikExeJpeg, F3OpensAJpegItsPixelsShowAndAScalePickShrinksIt) {
  const std::wstring path = tavik_test::WriteTempFile(L"e2e.jpg", RedJpeg());
  tavik_test::Process tavik(TAVIK_EXE);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", L"Tavik");
  ASSERT_NE(main, nullptr);
  // Keys go to the foreground window.
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }));

  PressKey(VK_F3);
  HWND dialog = tavik.FindWindowOf(L"#32770", L"Open");
  ASSERT_NE(dialog, nullptr) << "F3 opened no Open dialog";
  // The file name box: cmb13 in the explorer-style dialog, edt1 in the old one.
  HWND name = nullptr;
  WaitFor([&] { return (name = GetDlgItem(dialog, 0x47C)) || (name = GetDlgItem(dialog, 0x480)); });
  ASSERT_NE(name, nullptr);
  // Typed into its edit and confirmed through the dialog's queue, after
  // whatever the dialog still has queued for itself.
  HWND edit = name;
  if (_wcsicmp(tavik_test::ClassOf(name).c_str(), L"Edit") != 0) {
    const std::vector<HWND> inner = ChildrenOfClass(name, L"Edit");
    edit = inner.empty() ? nullptr : inner.front();
  }
  ASSERT_NE(edit, nullptr) << "the name box has no edit";
  for (wchar_t ch : path) PostMessageW(edit, WM_CHAR, ch, 1);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));

  EXPECT_TRUE(WaitFor([&] { return TextOf(main) == L"Tavik - Картинка Загружена"; })) << "no decode";
  const std::vector<HWND> images = ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images[0];
  EXPECT_TRUE(WaitFor([&] { return SizeOf(image).cx == 400 && SizeOf(image).cy == 300; }));
  // Read once the picture is painted, however long that takes.
  WaitFor([&] { return Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40)); });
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
  SendMessageW(scale, CB_SETCURSEL, 3, 0);
  SendMessageW(GetParent(scale), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(scale), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(scale));
  EXPECT_TRUE(WaitFor([&] { return SizeOf(image).cx == 50 && SizeOf(image).cy == 38; }))
      << SizeOf(image).cx << " x " << SizeOf(image).cy;
  WaitFor([&] {
    return Near(ScreenPixel(image, 25, 19), RGB(220, 40, 40)) && !Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40));
  });
  EXPECT_TRUE(Near(ScreenPixel(image, 25, 19), RGB(220, 40, 40))) << std::hex << ScreenPixel(image, 25, 19);
  EXPECT_FALSE(Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40))) << "the display did not shrink on screen";

  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }));
  PressKey('X', true);
  EXPECT_EQ(WaitForSingleObject(tavik.Handle(), tavik_test::kHungMs), WAIT_OBJECT_0);
}

// Started with a JPEG on the command line, as Explorer starts it: the
// picture read while the window is made shows as one opened later would,
// and a broken or missing file gives the box it always gave.
TEST(TavikExeJpeg, StartedWithAJpegItShowsItsPixelsOrTheBoxOfABrokenOne) {
  tavik_test::TempDir dir;
  const std::wstring good = dir.Write(L"red.jpg", RedJpeg());
  fixtures::JpegShape shape;
  shape.width = 300;
  shape.height = 200;
  const std::wstring broken = dir.Write(L"broken.jpg", fixtures::StrayScanHeader(fixtures::MakeJpeg(shape)));
  const std::wstring missing = dir.Path() + L"\\nothing.jpg";
  const struct {
    const char* name;
    std::wstring path;
    std::wstring box;  // how the box's text begins; empty: shown
  } cases[] = {{"a good one", good, L""},
               {"a broken one", broken, L"JPEG error #35."},
               {"a missing one", missing, L"Cannot open file \"" + missing + L"\"."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tavik_test::Process tavik(TAVIK_EXE, tavik_test::Process::kDefaultShow, nullptr, L"\"" + c.path + L"\"");
    ASSERT_TRUE(tavik.Started());
    HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
    ASSERT_NE(main, nullptr);
    const std::vector<HWND> images = ChildrenOfClass(main, L"TavikImage");
    ASSERT_EQ(images.size(), 1u);
    HWND image = images[0];
    if (c.box.empty()) {
      EXPECT_TRUE(WaitFor([&] { return TextOf(main) == L"Tavik - Картинка Загружена"; })) << "no decode";
      EXPECT_TRUE(WaitFor([&] { return SizeOf(image).cx == 400 && SizeOf(image).cy == 300; }));
      WaitFor([&] { return Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40)); });
      EXPECT_TRUE(Near(ScreenPixel(image, 100, 100), RGB(220, 40, 40))) << std::hex << ScreenPixel(image, 100, 100);
    } else {
      HWND box = tavik.FindWindowOf(L"#32770", L"Tavik");
      ASSERT_NE(box, nullptr);
      std::wstring text;
      for (HWND s : ChildrenOfClass(box, L"Static")) text += TextOf(s);
      EXPECT_EQ(text.rfind(c.box, 0), 0u) << text;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
      EXPECT_EQ(tavik_test::DialogAfterSent(main), nullptr) << "a second box";
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(tavik.ExitCode(), 0);
  }
}
