// Fitting and zooming a JPEG picture in the main window: the decode runs at
// the largest libjpeg reduction that still covers what is shown, the scale
// box shows that scale, and actual size gives the user's scale back.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/jpeg.h"
#include "harness.h"
#include "jpeg_graphics.h"
#include "test_files.h"
#include "view/image.h"
#include "view/jpeg_image.h"

using namespace fixtures;
using namespace tavik_test;

namespace {

class JpegFit : public testing::Test {
 protected:
  void SetUp() override { form_ = &tavik_test::App(); }
  void TearDown() override {
    form_->ActualSize1Click(form_);
    form_->Scale->SetItemIndex(0);
    form_->SetJPEGOptions(form_);
  }
  view::TJPEGImage* Open(int w, int h) {
    JpegShape shape;
    shape.width = w;
    shape.height = h;
    shape.quality = 60;
    const std::wstring path =
        WriteTempFile(L"fit-" + std::to_wstring(w) + L"x" + std::to_wstring(h) + L".jpg", MakeJpeg(shape));
    form_->OpenPath(path);
    // The paint that decodes.
    tavik_test::PumpPending();
    return dynamic_cast<view::TJPEGImage*>(form_->Image1->Picture()->Graphic());
  }
  TForm1* form_ = nullptr;
};

struct FitCase {
  int w, h;
};

TEST_F(JpegFit, FittingDecodesAtTheLargestReductionThatStillCoversTheFittedSize) {
  form_->FitToWindow1Click(form_);
  const SIZE area = form_->ScrollBox1->FullClientSize();
  const FitCase cases[] = {{area.cx * 9, area.cy * 9}, {area.cx * 5, area.cy * 5}, {area.cx * 3, area.cy * 2},
                           {area.cx * 3 / 2, area.cy * 3 / 2}, {area.cx / 2, area.cy / 2}, {area.cx * 6, 40}};
  int reductionsSeen = 0;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    view::TJPEGImage* jpeg = Open(c.w, c.h);
    ASSERT_NE(jpeg, nullptr);
    const SIZE fitted = view::FitSize({c.w, c.h}, area);
    const int d = view::JpegReduction({c.w, c.h}, fitted);
    reductionsSeen |= d;
    EXPECT_EQ(1 << static_cast<int>(jpeg->Scale()), d);
    EXPECT_EQ(form_->Image1->Width(), fitted.cx);
    EXPECT_EQ(form_->Image1->Height(), fitted.cy);
    // What was decoded covers the fitted size, and a reduction more would not.
    const view::TJPEGBitmap* decoded = jpeg->DecodedBitmap();
    ASSERT_NE(decoded, nullptr) << "the paint decodes";
    EXPECT_EQ(decoded->Width(), (c.w + d - 1) / d);
    EXPECT_GE(decoded->Width(), fitted.cx);
    EXPECT_GE(decoded->Height(), fitted.cy);
    if (d < 8) {
      EXPECT_TRUE((c.w + 2 * d - 1) / (2 * d) < fitted.cx || (c.h + 2 * d - 1) / (2 * d) < fitted.cy);
    }
    // The scale box says what is on screen and cannot be changed meanwhile.
    EXPECT_EQ(form_->Scale->ItemIndex(), static_cast<int>(jpeg->Scale()));
    EXPECT_FALSE(form_->Scale->Enabled());
  }
  EXPECT_EQ(reductionsSeen, 1 | 2 | 4 | 8) << "every reduction was picked once";
}

TEST_F(JpegFit, ActualSizeGivesTheUsersScaleBackAndZoomPicksItsOwn) {
  view::TJPEGImage* jpeg = Open(1600, 1200);
  ASSERT_NE(jpeg, nullptr);
  form_->Scale->SetItemIndex(1);  // 1:2, as the user picked it
  form_->SetJPEGOptions(form_);
  EXPECT_EQ(form_->Image1->Width(), 800);

  form_->FitToWindow1Click(form_);
  EXPECT_NE(form_->Image1->Width(), 800);
  EXPECT_EQ(form_->Scale->ItemIndex(), static_cast<int>(jpeg->Scale()));

  form_->ActualSize1Click(form_);
  EXPECT_EQ(form_->Scale->ItemIndex(), 1);
  EXPECT_TRUE(form_->Scale->Enabled());
  EXPECT_EQ(jpeg->Scale(), view::jsHalf);
  EXPECT_EQ(form_->Image1->Width(), 800);

  // Zooming out from 1:2 steps to 1/3 of the full picture, decoded at 1:2.
  form_->ZoomOut1Click(form_);
  EXPECT_EQ(form_->Image1->Width(), 533);
  EXPECT_EQ(jpeg->Scale(), view::jsHalf);
  form_->ZoomOut1Click(form_);
  form_->ZoomOut1Click(form_);  // 1/6
  EXPECT_EQ(form_->Image1->Width(), 267);
  EXPECT_EQ(jpeg->Scale(), view::jsQuarter);
  EXPECT_EQ(form_->Scale->ItemIndex(), 2);
  EXPECT_FALSE(form_->Scale->Enabled());
  // Loading another picture keeps the zoom and its own pick of scale.
  view::TJPEGImage* next = Open(800, 600);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(form_->Image1->Width(), 133);
  EXPECT_EQ(next->Scale(), view::jsQuarter);
}

}  // namespace
