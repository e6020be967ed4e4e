// Pictures with a colour profile print in the printer's colours, not the
// display's: sRGB when its driver gives no profile of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/unit1.h"
#include "fixtures/icc.h"
#include "fixtures/image.h"
#include "fixtures/jpeg.h"
#include "fixtures/png.h"
#include "monitor_profile.h"
#include "print_support.h"
#include "spooler.h"
#include "ui/handles.h"
#include "ui/printer.h"
#include "view/colour.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

using fixtures::Bytes;
using fixtures::IccProfile;
using fixtures::IccSpace;
using namespace print_test;

// One flat colour, where Display P3, Adobe RGB and sRGB part.
constexpr std::uint8_t kRed = 200, kGreen = 70, kBlue = 40;

// A solid picture at quality 100 keeps the pixel numbers close to the three constants. The profile
// is only attached; it changes what the numbers mean, not the numbers.
Bytes FlatJpeg(const Bytes& profile) {
  fixtures::JpegShape shape;
  shape.width = 60;
  shape.height = 40;
  shape.quality = 100;
  shape.solid = true;
  shape.colour[0] = kRed, shape.colour[1] = kGreen, shape.colour[2] = kBlue;
  return fixtures::WithIccChunks(fixtures::MakeJpeg(shape), profile);
}

// The same numbers as in FlatJpeg, fully opaque, with the profile in the PNG's own chunk.
Bytes FlatPng(const Bytes& profile) {
  fixtures::PngColourChunks chunks;
  chunks.iccp = profile;
  const fixtures::Image image =
      fixtures::MakeImage(60, 40, [](int, int) { return fixtures::Rgba{kRed, kGreen, kBlue, 255}; });
  return fixtures::PngWithColour(image, chunks);
}

// The middle pixel of the graphic as the screen gets it.
COLORREF ShownMiddle(view::TGraphic& graphic) {
  const std::optional<view::TGraphic::BitmapOver> shown = graphic.AsBitmapOver(RGB(255, 255, 255));
  BITMAP info{};
  if (!shown || !shown->handle || !GetObjectW(shown->handle, sizeof info, &info)) return CLR_INVALID;
  // Declared before the selection, so the bitmap is deselected before the DC is deleted.
  ui::UniqueDC dc(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope select(dc.Get(), shown->handle);
  return GetPixel(dc.Get(), info.bmWidth / 2, info.bmHeight / 2);
}

// Converts one colour between two profiles, with an empty target standing for sRGB. The channels
// are swapped on the way in and out because the helper works in blue, green, red order.
COLORREF Lcms(COLORREF numbers, const Bytes& from, const Bytes& to) {
  const Bytes bgr = fixtures::LcmsBgr({GetBValue(numbers), GetGValue(numbers), GetRValue(numbers)}, from, to);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

// The largest difference in any one channel: (200, 70, 40) and (203, 69, 40) are 3 apart. The byte
// values are promoted to int, so the subtraction cannot wrap.
int Apart(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

TEST_F(SpoolerTest, APictureWithAProfilePrintsInSrgbWhenTheDisplaysProfileIsAnother) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3), adobe = IccProfile(IccSpace::AdobeRgb);
  TForm1& form = App();
  // The display's profile as Windows would give it, read by the program
  // on a change of the display's settings.
  const tavik_test::MonitorProfileScope monitor(adobe, form.Handle());
  {
    // Checks the precondition: with a driver profile other than sRGB, the paper colour expected
    // below would be wrong.
    ui::UniqueDC printer(CreateDCW(L"WINSPOOL", ui::DefaultPrinterName().c_str(), nullptr, nullptr));
    const Bytes given = view::DeviceProfile(printer.Get());
    ASSERT_TRUE(given.empty() || formats::IsSrgbProfile({given.data(), given.size()}))
        << "the queue's driver gives a profile of its own";
  }
  struct Case {
    const char* name;
    std::unique_ptr<view::TGraphic> graphic;
  };
  Case cases[] = {{"jpeg", JpegFromBytes(FlatJpeg(p3))}, {"png", view::TWICImage::PNGClass.create()}};
  LoadFromBytes(*cases[1].graphic, FlatPng(p3));
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the move, which empties c.graphic. The picture then owns the object, and the
    // pointer is good until the next SetGraphic.
    view::TGraphic* graphic = c.graphic.get();
    form.Image1->Picture()->SetGraphic(std::move(c.graphic));
    // With management off, the middle pixel gives the decoded numbers unconverted. Expected
    // colours are computed from these, not from the constants, so the JPEG's rounding does not
    // count as an error.
    view::SetColourManaged(false);
    graphic->ColourChanged();
    const COLORREF numbers = ShownMiddle(*graphic);
    view::SetColourManaged(true);
    graphic->ColourChanged();
    const COLORREF onScreen = Lcms(numbers, p3, adobe), onPaper = Lcms(numbers, p3, {});
    // The gap must be wider than the tolerances of 1 and 2 below, or a print in the display's
    // colours could pass.
    ASSERT_GT(Apart(onScreen, onPaper), 8) << "a colour that tells the two apart";
    EXPECT_LE(Apart(ShownMiddle(*graphic), onScreen), 1) << "the display's profile is in force";

    // Counted before printing, so that the wait below is for this round's job and not an earlier
    // one.
    const int before = spooler::CompletedJobs();
    const PrintRun run = PrintFromMenu(form, IDOK, false);
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(spooler::WaitForCompleted(before + 1));
    const Device device = QueueDevice();
    const spooler::Page page = spooler::RenderLastJob(device.dpiX);
    ASSERT_GT(page.width, 0) << "ghostscript rendered nothing";
    // 60 by 40 on 2450 by 3200: the full width, 1633 high.
    const COLORREF printed = page.At(device.offsetX + 1225, device.offsetY + 816);
    EXPECT_LE(Apart(printed, onPaper), 2)
        << "printed " << Hex(printed) << ", sRGB's " << Hex(onPaper) << ", the display's " << Hex(onScreen);
  }
  // The form is shared with other tests, so the last picture is removed while the display's
  // profile is still set.
  form.Image1->Picture()->SetGraphic(nullptr);
}

}  // namespace
