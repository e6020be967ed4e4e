// A photo's EXIF orientation: the decoded bitmap turned and mirrored at
// every scale and depth, the sizes asked before decoding those of the
// picture as shown, and broken EXIF blocks shown as stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// An Exif block as a Panasonic DMC-GF1 writes it: make and model before
// the orientation, which is an SLONG.
fixtures::Bytes CameraTiffWithSignedLongOrientation(int orientation) {
  fixtures::Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
  auto u16 = [&](unsigned v) { t.insert(t.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  const unsigned strings = 10 + 3 * 12 + 4;
  u16(0x010F), u16(2), u32(10), u32(strings);       // Make
  u16(0x0110), u16(2), u32(8), u32(strings + 10);   // Model
  u16(0x0112), u16(9), u32(1), u32(unsigned(orientation));
  u32(0);
  for (const char* text : {"Panasonic", "DMC-GF1"}) t.insert(t.end(), text, text + std::strlen(text) + 1);
  return t;
}

TEST(JpegOrientation, AnOrientationStoredAsSignedLongTurnsThePhoto) {
  auto jpeg = Load(fixtures::WithExif(QuarterJpeg(), CameraTiffWithSignedLongOrientation(6)));
  EXPECT_EQ(jpeg->FileOrientation(), 6);
  EXPECT_EQ(jpeg->Width(), 32);
  EXPECT_EQ(jpeg->Height(), 64);
  DrawOnce(*jpeg);
  ASSERT_NE(jpeg->DecodedBitmap(), nullptr);
  ExpectQuarters(*jpeg->DecodedBitmap(), kShown[6]);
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
