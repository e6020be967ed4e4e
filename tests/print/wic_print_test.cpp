// Printing what is shown: a PNG with transparent pixels on the paper's
// white, a photo turned by its orientation tag; and the real Tavik.exe
// showing a PNG picked in its file list, then printing it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/exif.h"
#include "fixtures/image.h"
#include "fixtures/jpeg.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"
#include "jpeg_graphics.h"
#include "print/print_graphic.h"
#include "print_support.h"
#include "spooler.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/handles.h"
#include "ui/printer.h"
#include "ui/streams.h"
#include "view/jpeg_image.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

using fixtures::Rgba;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kWhite = RGB(255, 255, 255);

// 60 by 40 in quarters: red and green on top, blue and the last below.
fixtures::Image Quarters(Rgba last) {
  return fixtures::MakeImage(60, 40, [&](int x, int y) {
    if (y < 20) return x < 30 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    return x < 30 ? Rgba{0, 0, 255, 255} : last;
  });
}

// The last quarter wholly transparent.
fixtures::Bytes QuarterPng() { return fixtures::Png(Quarters({9, 9, 9, 0}), fixtures::PngKind::Rgba8); }

struct Device {
  int offsetX, offsetY;
};
Device QueueDevice() {
  ui::UniqueDC dc(CreateDCW(L"WINSPOOL", ui::DefaultPrinterName().c_str(), nullptr, nullptr));
  return {GetDeviceCaps(dc.Get(), PHYSICALOFFSETX), GetDeviceCaps(dc.Get(), PHYSICALOFFSETY)};
}

// The middle of each quarter of the X by Y rectangle at the printable
// area's origin, and white just past its right and bottom edges.
void ExpectQuarters(const spooler::Page& page, int X, int Y, COLORREF tl, COLORREF tr, COLORREF bl, COLORREF br) {
  const Device d = QueueDevice();
  const struct {
    int x, y;
    COLORREF colour;
  } points[] = {{X / 4, Y / 4, tl},     {3 * X / 4, Y / 4, tr}, {X / 4, 3 * Y / 4, bl},
                {3 * X / 4, 3 * Y / 4, br}, {X + 4, Y / 4, kWhite}, {X / 4, Y + 4, kWhite}};
  for (const auto& p : points) {
    const COLORREF got = page.At(d.offsetX + p.x, d.offsetY + p.y);
    EXPECT_TRUE(tavik_test::Near(got, p.colour, 48))
        << "at " << p.x << "," << p.y << ": " << std::hex << got << " expected " << p.colour;
  }
}

class WicPrint : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(spooler::Dir().empty()) << "needs the private spooler: scripts/spooler.sh setup DIR, CUPS_SERVER";
    ASSERT_TRUE(spooler::WaitForCompleted(0)) << "an earlier job is still in the queue";
    before_ = spooler::CompletedJobs();
  }
  void PrintAndRender(view::TPicture& picture, spooler::Page& page) {
    print::PrintPicture(ui::Printer(), picture);
    ASSERT_TRUE(spooler::WaitForCompleted(before_ + 1));
    page = spooler::RenderLastJob(300);
    ASSERT_GT(page.width, 0) << "ghostscript rendered nothing";
  }
  int before_ = 0;
};

std::unique_ptr<view::TGraphic> Loaded(const view::TGraphicClass& kind, const fixtures::Bytes& bytes) {
  std::unique_ptr<view::TGraphic> graphic = kind.create();
  print_test::LoadFromBytes(*graphic, bytes);
  return graphic;
}

TEST_F(WicPrint, APngPrintsFittedWithItsTransparentPixelsOnWhite) {
  view::TPicture picture;
  auto png = Loaded(view::TWICImage::PNGClass, QuarterPng());
  // Shown over the display's grey first: the page still gets white.
  static_cast<view::TWICImage&>(*png).SetBackground(RGB(192, 192, 192));
  picture.SetGraphic(std::move(png));
  spooler::Page page;
  PrintAndRender(picture, page);
  // 60 by 40 on the 2450 by 3200 area: the full width, 1633 high.
  ExpectQuarters(page, 2450, 1633, kRed, kGreen, kBlue, kWhite);
}

TEST_F(WicPrint, PicturesTaggedAQuarterClockwisePrintTurnedAsTheyAreShown) {
  // A TIFF of 60 by 40 quarters, red and green over blue and yellow: 40 by
  // 60 as shown, blue and red on top, enlarged to the full height.
  const fixtures::Bytes tiff = fixtures::Tiff({Quarters({255, 255, 0, 255})}, true, 6);
  {
    view::TPicture picture;
    picture.SetGraphic(Loaded(view::TWICImage::TIFFClass, tiff));
    ASSERT_EQ(picture.Width(), 40);
    spooler::Page page;
    PrintAndRender(picture, page);
    ExpectQuarters(page, 2133, 3200, kBlue, kRed, RGB(255, 255, 0), kGreen);
  }
  // The same quarters as a 64 by 32 JPEG photo, 32 by 64 as shown, not
  // decoded before the print.
  before_ = spooler::CompletedJobs();
  view::TPicture picture;
  const auto jpeg = fixtures::WithExif(fixtures::QuarterJpeg(), fixtures::OrientationTiff(6));
  picture.SetGraphic(Loaded(view::TJPEGImage::Class, fixtures::Bytes(jpeg.begin(), jpeg.end())));
  ASSERT_EQ(picture.Width(), 32);
  spooler::Page page;
  PrintAndRender(picture, page);
  ExpectQuarters(page, 1600, 3200, kBlue, kRed, RGB(255, 255, 0), kGreen);
}

// ---- the real program

using tavik_test::PressKey;

TEST_F(WicPrint, TavikShowsAPngPickedInItsFileListAndPrintsIt) {
  const tavik_test::TempDir dir(L"tavik-wic-e2e-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring& folder = dir.Path();
  const std::wstring file = dir.Write(L"shown.png", QuarterPng());

  tavik_test::Process tavik(TAVIK_EXE, SW_SHOWNORMAL, folder.c_str());
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr) << "no main window";
  SetForegroundWindow(main);
  ASSERT_TRUE(tavik_test::WaitFor([&] { return GetForegroundWindow() == main && tavik.Focus() != nullptr; }));
  // From the folder list to the file list, and down to its one picture;
  // Down goes where Tab leaves the focus, so it waits for that.
  HWND folders = tavik.Focus();
  PressKey(VK_TAB);
  ASSERT_TRUE(tavik_test::WaitFor([&] {
    HWND focus = tavik.Focus();
    return focus && focus != folders;
  })) << "Tab did not move the focus";
  PressKey(VK_DOWN);
  const std::vector<HWND> images = tavik_test::ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  RECT r{};
  ASSERT_TRUE(tavik_test::WaitFor([&] {
    GetClientRect(images[0], &r);
    return r.right == 60 && r.bottom == 40;
  })) << "the display did not take the picture's size";
  // Read once the picture is painted, however long that takes.
  tavik_test::Shot shot;
  tavik_test::WaitFor([&] {
    shot = tavik_test::CaptureClient(images[0]);
    return shot.width >= 60 && shot.height >= 40 && shot.At(5, 5) == kRed && shot.At(55, 5) == kGreen &&
           shot.At(5, 35) == kBlue && shot.At(55, 35) == GetSysColor(COLOR_BTNFACE);
  });
  ASSERT_TRUE(shot.width >= 60 && shot.height >= 40) << "the screen could not be read";
  EXPECT_EQ(shot.At(5, 5), kRed);
  EXPECT_EQ(shot.At(55, 5), kGreen);
  EXPECT_EQ(shot.At(5, 35), kBlue);
  EXPECT_EQ(shot.At(55, 35), GetSysColor(COLOR_BTNFACE)) << "transparent pixels show the display's colour";

  // File > Print by the keyboard: the menu bar, File, down to Print. Each
  // key waits for what the one before does where that shows.
  PressKey(VK_F10);
  ASSERT_TRUE(tavik_test::WaitFor([&] {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof(gti);
    return GetGUIThreadInfo(tavik.ThreadId(), &gti) && (gti.flags & GUI_INMENUMODE);
  })) << "F10 did not enter the menu bar";
  PressKey(VK_DOWN);  // opens File on its first item
  ASSERT_NE(tavik.FindWindowOf(L"#32768", nullptr), nullptr) << "Down did not open File";
  PressKey(VK_DOWN);  // past the separator
  PressKey(VK_RETURN);
  HWND dialog = tavik.FindWindowOf(L"#32770", nullptr);
  ASSERT_NE(dialog, nullptr) << "no print dialog";
  const std::wstring caption = tavik_test::TextOf(dialog);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  ASSERT_TRUE(spooler::WaitForCompleted(before_ + 1))
      << "no job after OK in the dialog \"" << std::string(caption.begin(), caption.end()) << "\"";
  const spooler::Page page = spooler::RenderLastJob(300);
  ASSERT_GT(page.width, 0);
  ExpectQuarters(page, 2450, 1633, kRed, kGreen, kBlue, kWhite);

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

}  // namespace
