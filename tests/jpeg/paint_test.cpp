// A decode that fails while the display paints never leaves the previous
// picture on screen: by the time the error box shows, the display holds
// the rows that were decoded, or its background.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "fixtures/jpeg.h"
#include "harness.h"
#include "jpeg_graphics.h"
#include "test_files.h"
#include "ui/graphics.h"
#include "ui/system_facts.h"
#include "view/image.h"

using namespace fixtures;
using namespace tavik_test;

namespace {

struct Spot {
  int x, y;
};
const Spot Spots[] = {{20, 20}, {200, 150}, {380, 30}, {30, 280}, {390, 290}};
constexpr int SpotCount = sizeof Spots / sizeof Spots[0];

struct Screen {
  COLORREF at[SpotCount];
};

// What the display shows at the spots, read from its window.
Screen Read(HWND image) {
  Screen s{};
  HDC dc = GetDC(image);
  for (int i = 0; i < SpotCount; ++i) s.at[i] = GetPixel(dc, Spots[i].x, Spots[i].y);
  ReleaseDC(image, dc);
  return s;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 24 && std::abs(GetGValue(a) - GetGValue(b)) <= 24 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 24;
}

std::vector<std::uint8_t> Solid(int components, std::initializer_list<std::uint8_t> colour, Coding coding) {
  JpegShape shape;
  shape.width = 400;
  shape.height = 300;
  shape.components = components;
  shape.coding = coding;
  shape.solid = true;
  std::copy(colour.begin(), colour.end(), shape.colour);
  return MakeJpeg(shape);
}

// Reads the display the moment an error box shows, then closes the box.
class ErrorBoxWatch {
 public:
  explicit ErrorBoxWatch(HWND image)
      : watcher_([this, image] {
          while (!stop_) {
            for (HWND box : tavik_test::ErrorBoxes()) {
              {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!seen_) screen_ = Read(image), text_ = tavik_test::ReadMessageBox(box).text;
                seen_ = true;
              }
              PostMessageW(box, WM_COMMAND, IDOK, 0);
              tavik_test::WaitFor([box] { return !IsWindowVisible(box); }, 5000);
            }
            Sleep(10);
          }
        }) {}
  ~ErrorBoxWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    watcher_.Join();
  }
  bool Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  Screen AtTheBox() {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_;
  }
  std::wstring Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  bool seen_ = false;
  Screen screen_{};
  std::wstring text_;
  tavik_test::Watcher watcher_;
};

class JpegFailedPaint : public testing::Test {
 protected:
  void SetUp() override {
    form = &tavik_test::App();
    image = form->Image1->Handle();
    form->Scale->SetItemIndex(0);
    form->PixelFormat->SetItemIndex(0);
    form->ColorSpace->SetItemIndex(0);
    form->Performance->SetItemIndex(0);
  }
  void Load(const std::wstring& path) { LoadPictureAccess::Load(*form, path); }
  void Paint() {
    tavik_test::PumpPending();
    UpdateWindow(image);
    tavik_test::PumpPending();
  }
  TForm1* form = nullptr;
  HWND image = nullptr;
};

}  // namespace

TEST_F(JpegFailedPaint, TheDisplayShowsTheDecodedRowsOrItsBackgroundBeforeTheErrorBox) {
  const COLORREF red = RGB(220, 40, 40), blue = RGB(40, 60, 210);
  const COLORREF background = ui::ColorToRGB(form->Image1->Color());
  const std::wstring previous = WriteTempFile(L"previous.jpg", Solid(3, {220, 40, 40}, Coding::Baseline));

  const COLORREF filled = RGB(128, 128, 128);  // what libjpeg puts where data is missing
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool grey;
    std::wstring text;
    // What the spots show above and below row 200.
    COLORREF upper, lower;
    // The progress handler fails at its first running report, a few
    // rows into the picture.
    bool failInRows = false;
  };
  const Case cases[] = {
      // The stray header sits three quarters into the scan data: the rows
      // above it are blue, libjpeg fills the rest, then fails.
      {"damaged scan data: every row decoded", StrayScanHeader(Solid(3, {40, 60, 210}, Coding::Baseline)), false,
       L"JPEG error #35.", blue, filled},
      {"damaged progression: no row decoded", BadProgression(Solid(3, {40, 60, 210}, Coding::Progressive)), false,
       L"JPEG error #16.", background, background},
      // Inks of blue, stored inverted as with the Adobe marker.
      {"CMYK, damaged progression, in grey", BadProgression(Solid(4, {40, 140, 255, 255}, Coding::Progressive)),
       true, L"JPEG error #16.", background, background},
      {"a failure a few rows in", Solid(3, {40, 60, 210}, Coding::Baseline), false, L"stop.", background,
       background, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->ColorSpace->SetItemIndex(0);
    Load(previous);
    Paint();
    const Screen before = Read(image);
    for (int i = 0; i < SpotCount; ++i) ASSERT_TRUE(Near(before.at[i], red)) << i << ": " << std::hex << before.at[i];

    ErrorBoxWatch watch(image);
    form->ColorSpace->SetItemIndex(c.grey ? 1 : 0);
    const view::TProgressEvent own = form->Image1->OnProgress;
    std::atomic<unsigned long> now{1000};
    if (c.failInRows) {
      ui::SetTickCountSource([&] { return now += 600; });
      form->Image1->OnProgress = [](ui::TObject*, view::TProgressStage stage, std::uint8_t, bool, const RECT&,
                                    const std::wstring&) {
        if (stage == view::TProgressStage::psRunning) throw ui::EInvalidOperation(L"stop");
      };
    }
    Load(WriteTempFile(L"failing.jpg", c.file));
    Paint();
    ASSERT_TRUE(tavik_test::WaitFor([&] { return watch.Seen(); })) << "no error box";
    watch.Stop();
    form->Image1->OnProgress = own;
    ui::SetTickCountSource(nullptr);
    if (c.failInRows) {
      auto* jpeg = dynamic_cast<view::TJPEGImage*>(form->Image1->Picture()->Graphic());
      ASSERT_NE(jpeg, nullptr);
      EXPECT_GT(jpeg->DecodedBitmap()->RowsReady(), 0);
      EXPECT_LT(jpeg->DecodedBitmap()->RowsReady(), 20) << "the spots should lie below the rows decoded";
    }
    EXPECT_EQ(watch.Text(), c.text);
    const Screen shown = watch.AtTheBox();
    for (int i = 0; i < SpotCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(Near(shown.at[i], red)) << "the previous picture is still on screen";
      const COLORREF expected = Spots[i].y < 200 ? c.upper : c.lower;
      EXPECT_TRUE(Near(shown.at[i], expected)) << std::hex << shown.at[i] << " instead of " << expected;
    }

    // A later paint, over whatever the window last held, shows the same
    // without decoding again or another box.
    tavik_test::BoxSentry sentry;
    {
      HDC dc = GetDC(image);
      const RECT all{0, 0, 400, 300};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      ReleaseDC(image, dc);
    }
    InvalidateRect(image, nullptr, FALSE);
    Paint();
    EXPECT_TRUE(sentry.Stop().empty());
    const Screen later = Read(image);
    for (int i = 0; i < SpotCount; ++i) {
      SCOPED_TRACE(i);
      const COLORREF expected = Spots[i].y < 200 ? c.upper : c.lower;
      EXPECT_TRUE(Near(later.at[i], expected)) << "repainted: " << std::hex << later.at[i] << " instead of " << expected;
    }
  }
  form->ColorSpace->SetItemIndex(0);
}
