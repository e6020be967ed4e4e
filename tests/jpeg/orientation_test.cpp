// A photo's EXIF orientation: the decoded bitmap turned and mirrored at
// every scale and depth, the sizes asked before decoding those of the
// picture as shown, and broken EXIF blocks shown as stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "fixtures/exif.h"
#include "fixtures/jpeg.h"
#include "fixtures/tiff.h"
#include "jpeg_graphics.h"

using namespace fixtures;
using namespace tavik_test;

namespace {

constexpr COLORREF R = kQuarterColours[0], G = kQuarterColours[1], B = kQuarterColours[2], Y = kQuarterColours[3];

// The shown quarters for each orientation value, worked out by hand from
// which stored side the tag puts at the top and at the left.
struct Quarters {
  COLORREF topLeft, topRight, bottomLeft, bottomRight;
};
const Quarters kShown[9] = {{},           {R, G, B, Y}, {G, R, Y, B}, {Y, B, G, R}, {B, Y, R, G},
                            {R, B, G, Y}, {B, R, Y, G}, {Y, G, B, R}, {G, Y, R, B}};

bool Near(RGBQUAD q, COLORREF c) {
  return std::abs(q.rgbRed - GetRValue(c)) < 40 && std::abs(q.rgbGreen - GetGValue(c)) < 40 &&
         std::abs(q.rgbBlue - GetBValue(c)) < 40;
}

// The colours at the middle of each quarter of the decoded bitmap.
void ExpectQuarters(const view::TJPEGBitmap& bitmap, const Quarters& q) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const struct {
    int x, y;
    COLORREF colour;
    const char* where;
  } points[] = {{w / 4, h / 4, q.topLeft, "top left"},
                {3 * w / 4, h / 4, q.topRight, "top right"},
                {w / 4, 3 * h / 4, q.bottomLeft, "bottom left"},
                {3 * w / 4, 3 * h / 4, q.bottomRight, "bottom right"}};
  for (const auto& p : points) {
    const RGBQUAD got = PixelOf(bitmap, p.x, p.y);
    EXPECT_TRUE(Near(got, p.colour)) << p.where << ": " << int(got.rgbRed) << "," << int(got.rgbGreen) << ","
                                     << int(got.rgbBlue);
  }
}

}  // namespace

TEST(JpegOrientation, EveryValueAtFullAndQuarterScaleAnd24And8Bits) {
  const std::vector<std::uint8_t> plain = QuarterJpeg();
  for (int o = 1; o <= 8; ++o) {
    const auto file = fixtures::WithExif(plain, fixtures::OrientationTiff(o));
    const bool swaps = o >= 5;
    for (view::TJPEGScale scale : {view::jsFullSize, view::jsQuarter})
      for (view::TJPEGPixelFormat depth : {view::jf24Bit, view::jf8Bit}) {
        SCOPED_TRACE("orientation " + std::to_string(o) + ", scale " + std::to_string(int(scale)) +
                     (depth == view::jf8Bit ? ", 8 bits" : ", 24 bits"));
        auto jpeg = Load(file);
        EXPECT_EQ(jpeg->FileOrientation(), o);
        jpeg->SetPixelFormat(depth);
        jpeg->SetScale(scale);
        const int w = scale == view::jsFullSize ? 64 : 16, h = scale == view::jsFullSize ? 32 : 8;
        // Asked before decoding, the size is the shown one already.
        EXPECT_EQ(jpeg->Width(), swaps ? h : w);
        EXPECT_EQ(jpeg->Height(), swaps ? w : h);
        ASSERT_EQ(jpeg->DecodedBitmap(), nullptr);
        DrawOnce(*jpeg);
        const view::TJPEGBitmap* bitmap = jpeg->DecodedBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), swaps ? h : w);
        EXPECT_EQ(bitmap->Height(), swaps ? w : h);
        EXPECT_EQ(bitmap->BitCount(), depth == view::jf8Bit ? 8 : 24);
        ExpectQuarters(*bitmap, kShown[o]);
      }
  }
}

TEST(JpegOrientation, SwitchedOffTheFileIsShownAsStoredAndOnAgainTurned) {
  auto jpeg = Load(fixtures::WithExif(QuarterJpeg(), fixtures::OrientationTiff(6)));
  int changes = 0;
  jpeg->OnChange = [&](view::TGraphic*) { ++changes; };
  DrawOnce(*jpeg);
  ASSERT_EQ(jpeg->Width(), 32);
  changes = 0;
  jpeg->SetAutoOrient(false);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(jpeg->DecodedBitmap(), nullptr) << "the turned bitmap is dropped";
  EXPECT_EQ(jpeg->Width(), 64);
  EXPECT_EQ(jpeg->Height(), 32);
  DrawOnce(*jpeg);
  ExpectQuarters(*jpeg->DecodedBitmap(), kShown[1]);
  jpeg->SetAutoOrient(false);
  EXPECT_NE(jpeg->DecodedBitmap(), nullptr) << "the value in force costs nothing";
  jpeg->SetAutoOrient(true);
  DrawOnce(*jpeg);
  ExpectQuarters(*jpeg->DecodedBitmap(), kShown[6]);

  // A photo without the tag keeps its bitmap whatever the switch says.
  auto plain = Load(QuarterJpeg());
  DrawOnce(*plain);
  const view::TJPEGBitmap* decoded = plain->DecodedBitmap();
  int plainChanges = 0;
  plain->OnChange = [&](view::TGraphic*) { ++plainChanges; };
  plain->SetAutoOrient(false);
  EXPECT_EQ(plain->DecodedBitmap(), decoded);
  EXPECT_EQ(plainChanges, 0);
}

TEST(JpegOrientation, BrokenExifBlocksAreShownAsStoredWithoutAnError) {
  fixtures::Bytes pastTheEnd = fixtures::OrientationTiff(6);
  pastTheEnd[4] = 0xF0, pastTheEnd[5] = 0xFF, pastTheEnd[6] = 0xFF, pastTheEnd[7] = 0x7F;  // directory offset
  fixtures::Bytes cut = fixtures::OrientationTiff(6);
  cut.resize(14);  // inside the entry
  fixtures::Bytes looping = fixtures::OrientationTiff(6);
  looping[10] = 0x13;  // another tag, and the next directory is this one again
  looping[22] = 8;
  for (const auto& tiff : {pastTheEnd, cut, looping, fixtures::Bytes{'M', 'M'}}) {
    auto jpeg = Load(fixtures::WithExif(QuarterJpeg(), tiff));
    EXPECT_EQ(jpeg->FileOrientation(), 1);
    EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"");
    ASSERT_NE(jpeg->DecodedBitmap(), nullptr);
    EXPECT_EQ(jpeg->DecodedBitmap()->Width(), 64);
    ExpectQuarters(*jpeg->DecodedBitmap(), kShown[1]);
  }
}
