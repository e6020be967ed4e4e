// View > "Управление цветом" clicked with the mouse in the main window:
// the picture on the screen shows its numbers, then its profile's colours.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "fixtures/icc.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "test_files.h"
#include "ui/menus.h"

namespace {

using fixtures::Bytes;
using tavik_test::ScreenPixel;
using tavik_test::WaitFor;

constexpr COLORREF kNumbers = RGB(200, 70, 40);

// One flat colour, where Display P3 and sRGB part.
Bytes FlatP3Jpeg() {
  fixtures::JpegShape shape;
  shape.width = 300;
  shape.height = 200;
  shape.quality = 100;
  shape.solid = true;
  shape.colour[0] = GetRValue(kNumbers), shape.colour[1] = GetGValue(kNumbers), shape.colour[2] = GetBValue(kNumbers);
  return fixtures::WithIccChunks(fixtures::MakeJpeg(shape), fixtures::IccProfile(fixtures::IccSpace::DisplayP3));
}

std::string Hex(COLORREF c) {
  char s[16];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return s;
}

void ClickAt(const RECT& r) {
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// The place of the item with the caption in the menu, -1 if none.
int ItemOf(HMENU menu, const std::wstring& caption) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    const std::wstring s = text;
    if (s.substr(0, s.find(L'\t')) == caption) return i;
  }
  return -1;
}

// The View menu's item clicked with the mouse, first the bar's "Вид", then
// the item in the menu that drops down, from a second thread while the
// window runs the menu's loop. Empty when done, else what did not happen.
std::string ClickColourItem(TForm1& form) {
  HWND main = form.Handle();
  HMENU bar = GetMenu(main);
  const int view = ItemOf(bar, L"Вид");
  if (view < 0) return "no View menu";
  HMENU items = GetSubMenu(bar, view);
  const int item = ItemOf(items, L"Управление цветом");
  if (item < 0) return "no colour item";
  std::string failed;
  tavik_test::Watcher watcher([&] {
    RECT r{};
    if (!GetMenuItemRect(main, bar, static_cast<UINT>(view), &r)) {
      failed = "no place for the View menu";
      return;
    }
    ClickAt(r);
    HWND popup = nullptr;
    if (!WaitFor([&] { return (popup = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(popup); })) {
      failed = "the View menu did not drop down";
      return;
    }
    if (!WaitFor([&] { return GetMenuItemRect(popup, items, static_cast<UINT>(item), &r) && r.bottom > r.top; })) {
      failed = "no place for the colour item";
      return;
    }
    ClickAt(r);
    if (!WaitFor([&] { return !IsWindow(popup) || !IsWindowVisible(popup); })) failed = "the menu stayed open";
  });
  if (!watcher.Join()) return "the clicks did not finish";
  tavik_test::PumpPending();
  return failed;
}

TEST(ColourMenu, ClickedItShowsThePicturesNumbersAndClickedAgainItsProfilesColours) {
  TForm1& form = tavik_test::App();
  tavik_test::TempDir dir;
  form.OpenPath(dir.Write(L"p3.jpg", FlatP3Jpeg()));
  tavik_test::PumpPending();
  HWND image = form.Image1->Handle();
  const auto middle = [&] { return ScreenPixel(image, 150, 100); };
  // The display is sRGB's: the file's P3 numbers are converted into it.
  const Bytes lcms = fixtures::LcmsBgr({GetBValue(kNumbers), GetGValue(kNumbers), GetRValue(kNumbers)},
                                       fixtures::IccProfile(fixtures::IccSpace::DisplayP3), {});
  const COLORREF converted = RGB(lcms[2], lcms[1], lcms[0]);
  ASSERT_TRUE(WaitFor([&] { return tavik_test::Near(middle(), converted, 2); }))
      << "shown " << Hex(middle()) << ", lcms2 " << Hex(converted);
  ASSERT_TRUE(form.ColourManagement1->Checked());

  ASSERT_EQ(ClickColourItem(form), "");
  EXPECT_FALSE(form.ColourManagement1->Checked());
  EXPECT_TRUE(WaitFor([&] { return tavik_test::Near(middle(), kNumbers, 2); })) << "shown " << Hex(middle());

  ASSERT_EQ(ClickColourItem(form), "");
  EXPECT_TRUE(form.ColourManagement1->Checked());
  EXPECT_TRUE(WaitFor([&] { return tavik_test::Near(middle(), converted, 2); })) << "shown " << Hex(middle());
  form.Image1->Picture()->SetGraphic(nullptr);
}

}  // namespace
