// Tavik.exe on a screen of 144 dpi (run by dpi144.sh in a Wine prefix of its
// own): the window grows with the text, the browser's glyphs with it, and a
// picture at actual size is still one picture pixel to one screen pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::WaitFor;

// The system's text compared with 96 dpi, worked out as a program would.
struct TextScale {
  int dpi = 0, mul = 1, div = 1;
};
TextScale ScreenTextScale() {
  TextScale s;
  ui::WindowDC screen(nullptr);
  s.dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(11, s.dpi, 96);
  wcscpy_s(lf.lfFaceName, L"MS Sans Serif");
  ui::UniqueFont font(CreateFontIndirectW(&lf));
  ui::SelectObjectScope select(screen.Get(), font.Get());
  TEXTMETRICW tm{};
  GetTextMetricsW(screen.Get(), &tm);
  s.mul = tm.tmHeight;
  s.div = 13;
  return s;
}

std::wstring WriteRedSquare(int side) {
  const std::wstring path = tavik_test::TempPath() + L"tavik-dpi-square.bmp";
  tavik_test::WriteBytes(path, fixtures::SolidBmp24(side, side, RGB(255, 0, 0)));
  return path;
}

// The check mark of the OK glyph is pure green on olive, the transparent colour.
constexpr COLORREF kCheckMark = RGB(0, 128, 0);

// Columns from the first to the last that hold the check mark's colour.
int GreenSpan(const tavik_test::Shot& shot) {
  int first = -1, last = -1;
  for (int x = 0; x < shot.width; ++x)
    for (int y = 0; y < shot.height; ++y)
      if (shot.At(x, y) == kCheckMark) {
        if (first < 0) first = x;
        last = x;
      }
  return first < 0 ? 0 : last - first + 1;
}

// The same in the program's own BBOK bitmap, its first (enabled) image.
int CheckMarkWidthInResource() {
  HMODULE module = LoadLibraryExW(tavik_test::WindowsPath(TAVIK_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 0;
  ui::UniqueBitmap glyph(static_cast<HBITMAP>(LoadImageW(module, L"BBOK", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  FreeLibrary(module);
  BITMAP bm{};
  if (!glyph || !GetObjectW(glyph.Get(), sizeof(bm), &bm) || bm.bmHeight <= 0) return 0;
  ui::UniqueDC dc(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope select(dc.Get(), glyph.Get());
  tavik_test::Shot shot;
  shot.width = bm.bmHeight;  // one square image
  shot.height = bm.bmHeight;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const COLORREF c = GetPixel(dc.Get(), x, y);
      shot.pixels.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
  return GreenSpan(shot);
}

TEST(Dpi144, TheWindowAndTheGlyphsGrowWithTheTextAndPicturesStayOneToOne) {
  // Like Tavik, which says so in its manifest, this test sees the real dpi.
  SetProcessDPIAware();
  const TextScale scale = ScreenTextScale();
  ASSERT_EQ(scale.dpi, 144) << "meant for a prefix whose LogPixels is 144 (tests/e2e/dpi144.sh)";
  ASSERT_GT(scale.mul * 10, scale.div * 13) << "text at least 1.3 times higher";
  const std::wstring picture = WriteRedSquare(100);

  tavik_test::Process tavik(TAVIK_EXE, tavik_test::Process::kDefaultShow, nullptr, L"\"" + picture + L"\"");
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);

  // The layout: the description's 617 x 408 client area, scaled.
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 617 * scale.mul / scale.div);
  EXPECT_EQ(client.bottom, 408 * scale.mul / scale.div);

  // The picture: 100 x 100 on screen, red to its last pixel and no further.
  const std::vector<HWND> images = tavik_test::ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images.front();
  ASSERT_TRUE(WaitFor(
      [&] {
        RECT r;
        GetClientRect(image, &r);
        return r.right == 100 && r.bottom == 100;
      }));
  WaitFor([&] { return tavik_test::CaptureClient(image).At(99, 99) == RGB(255, 0, 0); });
  RECT ir;
  GetWindowRect(image, &ir);
  const tavik_test::Shot around = tavik_test::CaptureScreen({ir.left, ir.top, ir.left + 110, ir.top + 110});
  EXPECT_EQ(around.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(around.At(99, 99), RGB(255, 0, 0));
  EXPECT_NE(around.At(100, 50), RGB(255, 0, 0));
  EXPECT_NE(around.At(50, 100), RGB(255, 0, 0));

  // The folder list: entries as high as the scaled 16, the glyph as wide as
  // the scaled 16 (found on screen left of the entry's text).
  HWND folders = nullptr;
  LONG highest = LONG_MAX;
  for (HWND list : tavik_test::ChildrenOfClass(main, L"ListBox")) {
    RECT r;
    GetWindowRect(list, &r);
    if (r.top < highest) highest = r.top, folders = list;
  }
  ASSERT_NE(folders, nullptr);
  const int entryHeight = static_cast<int>(SendMessageW(folders, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_GE(entryHeight, MulDiv(16, scale.mul, scale.div));
  RECT entry{};
  SendMessageW(folders, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry));
  const int glyphWidth = MulDiv(16, scale.mul, scale.div);
  int first = -1, last = -1;
  auto findGlyph = [&] {
    const tavik_test::Shot list = tavik_test::CaptureClient(folders);
    first = last = -1;
    if (list.width < entry.right || list.height < entry.bottom) return;
    const COLORREF background = list.At(entry.right - 2, entry.top + 1);
    for (int x = 0; x < 2 + glyphWidth + 2; ++x)
      for (int y = entry.top; y < entry.bottom; ++y)
        if (list.At(x, y) != background) {
          if (first < 0) first = x;
          last = x;
        }
  };
  // Read once the list shows the glyph as expected, however long painting takes.
  WaitFor([&] {
    findGlyph();
    return first == 2 && std::abs(last - first + 1 - glyphWidth) <= 1 && last - first + 1 > 16;
  });
  ASSERT_GE(first, 0) << "no glyph drawn";
  EXPECT_EQ(first, 2);
  EXPECT_NEAR(last - first + 1, glyphWidth, 1);
  EXPECT_GT(last - first + 1, 16);

  // The OK glyph of the About window: its check mark as many times wider as the text is higher.
  const int checkWidth = CheckMarkWidthInResource();
  ASSERT_GT(checkWidth, 0);
  // Through the menu with the keyboard: the second menu's last item.
  ASSERT_EQ(tavik_test::OpenFromSecondMenu(tavik, main, true), "");
  HWND aboutWindow = tavik.FindWindowOf(L"TavikForm", L"О программе...");
  ASSERT_NE(aboutWindow, nullptr);
  const std::vector<HWND> buttons = tavik_test::ChildrenOfClass(aboutWindow, L"Button");
  ASSERT_EQ(buttons.size(), 1u);
  int shown = 0;
  WaitFor(
      [&] {
        shown = GreenSpan(tavik_test::CaptureClient(buttons.front()));
        return std::abs(shown - MulDiv(checkWidth, scale.mul, scale.div)) <= 1;
      });
  EXPECT_NEAR(shown, MulDiv(checkWidth, scale.mul, scale.div), 1) << "at 96 dpi " << checkWidth;
  PostMessageW(aboutWindow, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(aboutWindow); }));

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
  DeleteFileW(picture.c_str());
}

// Wine draws an unaware program at the system's dpi too, so only the
// resource itself shows what Windows will read: per-monitor awareness
// (version 2, else 1) where dpiAwareness is known, the system's dpi before.
TEST(Dpi144, TheManifestDeclaresTheProgramAwareOfEachMonitorsDpi) {
  const std::wstring exe = tavik_test::WindowsPath(TAVIK_EXE);
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(res, nullptr);
  const char* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
  const std::string manifest(data, SizeofResource(module, res));
  FreeLibrary(module);
  // The element's text between its start tag (with its namespace) and its end tag.
  auto element = [&manifest](const std::string& name, const std::string& ns) -> std::string {
    const std::string start = "<" + name + " xmlns=\"" + ns + "\">", end = "</" + name + ">";
    const size_t at = manifest.find(start);
    if (at == std::string::npos) return "(missing)";
    const size_t from = at + start.size(), to = manifest.find(end, from);
    return to == std::string::npos ? "(unclosed)" : manifest.substr(from, to - from);
  };
  EXPECT_EQ(element("dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings"), "true") << manifest;
  EXPECT_EQ(element("dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings"),
            "PerMonitorV2, PerMonitor")
      << manifest;
}

}  // namespace
