// The JPEG settings and the decode progress in the running main window.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "box_recorder.h"
#include "fixtures/bmp.h"
#include "fixtures/exif.h"
#include "fixtures/jpeg.h"
#include "fixtures/tiff.h"
#include "harness.h"
#include "jpeg_graphics.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/system_facts.h"
#include "view/image.h"

using namespace fixtures;
using namespace tavik_test;
using view::TProgressStage;

namespace {

// Drives the one running main window, which the tests share. SetUp wraps the display's progress
// handler so that decodes and captions are recorded, and TearDown puts the window back. A test
// normally sets the four boxes, calls Load and checks the size, then calls Paint and checks what
// was decoded.
class JpegWindow : public testing::Test {
 protected:
  void SetUp() override {
    form = &tavik_test::App();
    caption_ = form->Caption();
    // Count decodes and captions on the way to the form's own handler.
    view::TProgressEvent own = form->Image1->OnProgress;
    // A fatal failure here skips the test body but not TearDown, which then puts back an empty
    // own_, just what the form had.
    ASSERT_TRUE(own);
    own_ = own;
    // The handler captures this, while the form outlives the fixture, so TearDown has to replace
    // it before the fixture is destroyed.
    form->Image1->OnProgress = [this, own](ui::TObject* s, TProgressStage stage, std::uint8_t percent, bool redraw,
                                           const RECT& r, const std::wstring& msg) {
      // The form's handler runs first, so the caption read below is the one it set for this very
      // event.
      own(s, stage, percent, redraw, r, msg);
      if (stage == TProgressStage::psStarting) ++decodes;
      captions.push_back(tavik_test::OwnTextOf(form->Handle()));
    };
  }
  // The counting handler goes with the test that counts; the next test
  // finds an empty viewer, the boxes at their first items, turning by the
  // tag on and the caption this one found. A picture left behind would
  // paint, and perhaps fail, in the next test.
  void TearDown() override {
    form->Image1->OnProgress = own_;
    form->Image1->Picture()->SetGraphic(nullptr);
    Select(0, 0, 0, 0);
    // The click handler toggles the item, so it is called only when the item is off; an
    // unconditional call would turn it off after most tests.
    if (!form->AutoOrient1->Checked()) form->AutoOrient1Click(form);
    // Pending messages are handled before the caption is restored, so that none of them can change
    // it afterwards.
    tavik_test::PumpPending();
    form->SetCaption(caption_);
  }
  // Sets the index and then calls Click, which makes the choice act on the picture already shown.
  void Pick(ui::TComboBox* box, int index) {
    box->SetItemIndex(index);
    box->Click();
  }
  // Only sets the indexes, without Click. Call it before Load, which applies the four settings to
  // the new picture.
  void Select(int scale, int pixelFormat, int colorSpace, int performance) {
    form->Scale->SetItemIndex(scale);
    form->PixelFormat->SetItemIndex(pixelFormat);
    form->ColorSpace->SetItemIndex(colorSpace);
    form->Performance->SetItemIndex(performance);
  }
  void Load(const std::wstring& path) { LoadPictureAccess::Load(*form, path); }
  // Gives nullptr both for an empty viewer and for a graphic of another kind, such as a bitmap.
  view::TJPEGImage* Jpeg() { return dynamic_cast<view::TJPEGImage*>(form->Image1->Picture()->Graphic()); }
  // Lets the display paint, which decodes.
  void Paint() {
    // The first pump handles what a load or a menu command has posted. UpdateWindow then paints at
    // once if any area is invalid, and the second pump handles what the painting posted.
    tavik_test::PumpPending();
    UpdateWindow(form->Image1->Handle());
    tavik_test::PumpPending();
  }
  bool BoxesEnabled() {
    return form->Scale->Enabled() && form->PixelFormat->Enabled() && form->ColorSpace->Enabled() &&
           form->Performance->Enabled();
  }
  // Not the negation of BoxesEnabled: with some boxes on and others off, both return false.
  bool BoxesDisabled() {
    return !form->Scale->Enabled() && !form->PixelFormat->Enabled() && !form->ColorSpace->Enabled() &&
           !form->Performance->Enabled();
  }

  TForm1* form = nullptr;
  int decodes = 0;
  // One entry for each progress event, so it also shows whether any event came at all.
  std::vector<std::wstring> captions;
  view::TProgressEvent own_;
  std::wstring caption_;
};

std::wstring Jpeg1001x751(const wchar_t* name = L"big.jpg") {
  JpegShape shape;
  shape.width = 1001;
  shape.height = 751;
  return WriteTempFile(name, MakeJpeg(shape));
}

// A 4 x 4 red bitmap file.
std::vector<std::uint8_t> SmallBmp() { return fixtures::SolidBmp24(4, 4, RGB(255, 0, 0)); }

}  // namespace

TEST_F(JpegWindow, TheDisplayTakesTheScaledSizeBeforeTheFirstPaint) {
  const std::wstring path = Jpeg1001x751();
  struct Case {
    int scale, width, height;
  };
  for (const Case& c : {Case{0, 1001, 751}, Case{1, 501, 376}, Case{2, 251, 188}, Case{3, 126, 94}}) {
    SCOPED_TRACE(c.scale);
    Select(c.scale, 0, 0, 0);
    Load(path);
    ASSERT_NE(Jpeg(), nullptr);
    EXPECT_EQ(Jpeg()->DecodedBitmap(), nullptr) << "loading decoded";
    EXPECT_EQ(form->Image1->Width(), c.width);
    EXPECT_EQ(form->Image1->Height(), c.height);
    EXPECT_TRUE(BoxesEnabled());
    Paint();
    ASSERT_NE(Jpeg()->DecodedBitmap(), nullptr);
    EXPECT_EQ(Jpeg()->DecodedBitmap()->Width(), c.width);
    EXPECT_EQ(Jpeg()->DecodedBitmap()->Height(), c.height);
  }
}

// At a reduced scale the display goes straight to the scaled size: a
// picture that fits at 1:8 never makes the scroll box show its bars, as
// passing through the full size would.
TEST_F(JpegWindow, AReducedScaleNeverShowsTheFullSize) {
  // Both sides divide evenly by 8, so the shifts below are exact: 200 by 150 at scale 3 and 400 by
  // 300 at scale 2.
  JpegShape shape;
  shape.width = 1600;
  shape.height = 1200;
  const std::wstring path = WriteTempFile(L"wide.jpg", MakeJpeg(shape));
  ui::TScrollBox* box = form->ScrollBox1;
  for (int scale : {3, 2}) {
    SCOPED_TRACE(scale);
    Select(scale, 0, 0, 0);
    // Read just before the load, so that any difference afterwards comes from this load alone.
    const int before = box->BarUpdates();
    Load(path);
    EXPECT_EQ(form->Image1->Width(), 1600 >> scale);
    EXPECT_EQ(form->Image1->Height(), 1200 >> scale);
    EXPECT_EQ(box->BarUpdates(), before) << "the bars were set on the way";
    EXPECT_FALSE(box->HorzBarVisible() || box->VertBarVisible());
    Paint();
    EXPECT_EQ(Jpeg()->DecodedBitmap()->Width(), 1600 >> scale);
  }
  // One decode for each of the two loads; a pass through the full size would have added more if it
  // had painted.
  EXPECT_EQ(decodes, 2);
}

TEST_F(JpegWindow, LoadingWithAllFourPicksDecodesOnceAtAQuarter) {
  Select(2, 1, 1, 1);  // "1:4", "8 бит", "Серые тона", "Быстрое"
  Load(Jpeg1001x751());
  Paint();
  // The second paint has to reuse the decoded bitmap, which the count below checks.
  Paint();
  EXPECT_EQ(decodes, 1);
  ASSERT_NE(Jpeg(), nullptr);
  EXPECT_EQ(Jpeg()->Scale(), view::jsQuarter);
  EXPECT_EQ(Jpeg()->PixelFormat(), view::jf8Bit);
  EXPECT_TRUE(Jpeg()->Grayscale());
  EXPECT_EQ(Jpeg()->Performance(), view::jpBestSpeed);
  EXPECT_EQ(Jpeg()->DecodedBitmap()->Width(), 251);
  EXPECT_EQ(Jpeg()->DecodedBitmap()->BitCount(), 8);
}

TEST_F(JpegWindow, APickDecodesAgainOnlyWhenItChangesASetting) {
  Select(0, 0, 0, 0);
  Load(Jpeg1001x751());
  Paint();
  ASSERT_EQ(decodes, 1);
  // Kept only to compare addresses. It must not be dereferenced after a later pick, since a new
  // decode may replace the bitmap.
  const view::TJPEGBitmap* first = Jpeg()->DecodedBitmap();

  Pick(form->Scale, 0);  // the item already selected
  Pick(form->Performance, 0);
  Paint();
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(Jpeg()->DecodedBitmap(), first);
  EXPECT_EQ(form->Image1->Width(), 1001);

  Pick(form->Performance, 1);  // "Быстрое", still at 24 bits
  Paint();
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(Jpeg()->DecodedBitmap()->BitCount(), 24);

  Pick(form->Scale, 3);
  EXPECT_EQ(form->Image1->Width(), 126) << "the display resizes before the paint";
  Paint();
  EXPECT_EQ(decodes, 3);
}

TEST_F(JpegWindow, NotAJpegEmptiesTheViewerAndATruncatedOneShows) {
  BoxRecorder boxes;
  Select(0, 0, 0, 0);
  Load(Jpeg1001x751(L"first.jpg"));
  Paint();
  ASSERT_TRUE(BoxesEnabled());
  // A JPEG starts with the bytes FF D8, so 200 letters are refused in spite of the file's
  // extension.
  std::vector<std::uint8_t> text(200, 'x');
  Load(WriteTempFile(L"text.jpg", text));
  EXPECT_EQ(form->Image1->Picture()->Graphic(), nullptr);
  EXPECT_TRUE(BoxesDisabled());
  Paint();

  JpegShape shape;
  shape.width = 300;
  shape.height = 200;
  std::vector<std::uint8_t> cut = MakeJpeg(shape);
  // Keeps the first two thirds of the bytes, so the picture data ends early while the decoded
  // bitmap must still have all 200 rows.
  cut.resize(cut.size() * 2 / 3);
  Load(WriteTempFile(L"cut.jpg", cut));
  Paint();
  ASSERT_NE(Jpeg(), nullptr);
  EXPECT_EQ(Jpeg()->DecodedBitmap()->Height(), 200);
  EXPECT_TRUE(boxes.Stop().empty());
}

TEST_F(JpegWindow, ADecodeErrorWhilePaintingShowsOneErrorBox) {
  BoxRecorder boxes;
  JpegShape shape;
  shape.width = 300;
  shape.height = 200;
  Select(0, 0, 0, 0);
  Load(WriteTempFile(L"stray.jpg", StrayScanHeader(MakeJpeg(shape))));
  Paint();
  ASSERT_TRUE(tavik_test::WaitFor([&] { return !boxes.Texts().empty(); }));
  Paint();
  // Forces a real repaint: neither a second error box nor a second decode may follow from a
  // picture that has already failed.
  InvalidateRect(form->Image1->Handle(), nullptr, FALSE);
  Paint();
  const std::vector<std::wstring> texts = boxes.Stop();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], L"Tavik: JPEG error #35.");
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(captions.back(), L"Tavik - Картинка Загружена");
}

TEST_F(JpegWindow, AZeroLengthJpegFailsAtThePaintOrAtTheScaleStep) {
  const std::wstring empty = WriteTempFile(L"empty.jpg", {});
  {
    BoxRecorder boxes;
    Select(0, 0, 0, 0);
    Load(empty);
    // At full scale the load does not ask for the size, so it succeeds and enables the boxes; the
    // error waits for the paint.
    EXPECT_TRUE(BoxesEnabled());
    Paint();
    ASSERT_TRUE(tavik_test::WaitFor([&] { return !boxes.Texts().empty(); }));
    Paint();
    const std::vector<std::wstring> texts = boxes.Stop();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"Tavik: JPEG error #42.");
    // The failure comes before psStarting, unlike the stray scan header's, which is counted as one
    // decode.
    EXPECT_EQ(decodes, 0);
  }
  // At another scale the size is asked at the scale step, which fails;
  // the boxes keep the state they had.
  Load(WriteTempFile(L"small.bmp", SmallBmp()));
  ASSERT_TRUE(BoxesDisabled());
  Select(1, 1, 1, 1);
  // Here the error leaves Load itself, so its text lacks the "Tavik: " and the full stop that the
  // box adds.
  EXPECT_EQ(JpegErrorOf([&] { Load(empty); }), L"JPEG error #42");
  EXPECT_TRUE(BoxesDisabled());
  ASSERT_NE(Jpeg(), nullptr);
  // The three checks pin the order of the steps: pixel format, then scale, then the rest. The
  // scale step throws, so grayscale and performance keep their defaults although item 1 was
  // selected for both.
  EXPECT_EQ(Jpeg()->PixelFormat(), view::jf8Bit) << "applied before the scale";
  EXPECT_FALSE(Jpeg()->Grayscale()) << "applied after the scale";
  EXPECT_EQ(Jpeg()->Performance(), view::jpBestQuality);
}

TEST_F(JpegWindow, TheCaptionFollowsTheDecode) {
  // As a new window has it; a test before may have shown a JPEG.
  form->SetCaption(L"Tavik");
  Load(WriteTempFile(L"small.bmp", SmallBmp()));
  Paint();
  EXPECT_EQ(form->Caption(), L"Tavik") << "a bitmap reported progress";

  std::atomic<unsigned long> now{10000};
  // Each reading is 150 later than the one before, the first being 10150, so time passes between
  // readings however fast the decode runs.
  ui::SetTickCountSource([&] { return now += 150; });
  Select(0, 0, 0, 0);
  Load(Jpeg1001x751());
  Paint();
  // The source refers to the local counter, so it has to be removed before the test returns.
  ui::SetTickCountSource(nullptr);

  ASSERT_GE(captions.size(), 3u);
  EXPECT_EQ(captions.front(), L"Tavik - Картинка Загружена");
  EXPECT_EQ(captions.back(), L"Tavik - Картинка Загружена");
  // Skips the first and last captions, which are checked above; the size check leaves at least one
  // between them.
  for (std::size_t i = 1; i + 1 < captions.size(); ++i) {
    SCOPED_TRACE(i);
    const std::wstring prefix = L"Tavik - Загруженно ";
    // Searching backwards from position 0 can match only there, so a result of 0 means that the
    // caption starts with the prefix.
    ASSERT_EQ(captions[i].rfind(prefix, 0), 0u);
    const int percent = std::stoi(captions[i].substr(prefix.size()));
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
    // stoi ignores whatever follows the digits, so the whole caption is rebuilt and compared.
    EXPECT_EQ(captions[i], prefix + std::to_wstring(percent) + L"%");
  }

  captions.clear();
  // Neither repainting a decoded picture nor showing a bitmap reports progress, so the last
  // caption stays.
  InvalidateRect(form->Image1->Handle(), nullptr, FALSE);
  Paint();
  Load(WriteTempFile(L"small.bmp", SmallBmp()));
  Paint();
  EXPECT_TRUE(captions.empty());
  EXPECT_EQ(form->Caption(), L"Tavik - Картинка Загружена");
}

TEST_F(JpegWindow, ViewMenuTurnsThePhotoOnShowAndTheNextByItsTagOrNot) {
  const std::wstring turned =
      WriteTempFile(L"turned.jpg", fixtures::WithExif(QuarterJpeg(), fixtures::OrientationTiff(6)));
  ASSERT_TRUE(form->AutoOrient1->Checked());
  Load(turned);
  Paint();
  // A quarter clockwise: 32 wide, blue over yellow on the left.
  EXPECT_EQ(form->Image1->Width(), 32);
  EXPECT_EQ(form->Image1->Height(), 64);
  // JPEG is lossy, so colours are compared with a tolerance of 40.
  auto alike = [](COLORREF a, COLORREF b) { return tavik_test::Near(a, b, 40); };
  auto screen = [&](int x, int y) {
    ui::WindowDC dc(form->Image1->Handle());
    return GetPixel(dc.Get(), x, y);
  };
  // The points are the middles of the upper quarters, each 16 by 32. The turn brings the stored
  // lower left quarter to the upper left and the stored upper left to the upper right.
  EXPECT_TRUE(alike(screen(8, 16), kQuarterColours[2]));
  EXPECT_TRUE(alike(screen(24, 16), kQuarterColours[0]));

  HMENU view = GetSubMenu(GetMenu(form->Handle()), 2);
  // The switch follows the viewing items, before the colour switch and the
  // order's separator and submenu.
  const int item = GetMenuItemCount(view) - 4;
  // The position is counted from the end of the menu, so the text is checked before the command is
  // posted; another item there would be clicked instead.
  wchar_t text[64] = {};
  GetMenuStringW(view, static_cast<UINT>(item), text, 64, MF_BYPOSITION);
  ASSERT_STREQ(text, L"Поворот по EXIF");
  // Posted, not sent: the command runs in the first pump of the Paint below.
  PostMessageW(form->Handle(), WM_COMMAND, tavik_test::MenuCommand(2, item), 0);
  Paint();
  EXPECT_FALSE(form->AutoOrient1->Checked());
  EXPECT_EQ(GetMenuState(view, static_cast<UINT>(item), MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(form->Image1->Width(), 64) << "shown as stored";
  EXPECT_TRUE(alike(screen(16, 8), kQuarterColours[0]));
  EXPECT_TRUE(alike(screen(48, 8), kQuarterColours[1]));

  // The next photo comes as stored too, until the item is on again.
  Load(turned);
  Paint();
  EXPECT_EQ(form->Image1->Width(), 64);
  PostMessageW(form->Handle(), WM_COMMAND, tavik_test::MenuCommand(2, item), 0);
  Paint();
  EXPECT_TRUE(form->AutoOrient1->Checked());
  EXPECT_NE(GetMenuState(view, static_cast<UINT>(item), MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(form->Image1->Width(), 32);
  EXPECT_TRUE(alike(screen(8, 16), kQuarterColours[2]));
}
