// The JPEG graphic on its own: sizes, settings, palettes, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "fixtures/image.h"
#include "fixtures/jpeg.h"
#include "jpeg_graphics.h"
#include "ui/system_facts.h"
#include "view/format_table.h"

using namespace fixtures;
using namespace tavik_test;
using view::TJPEGImage;

namespace {

// Neither side divides evenly by 2, 4 or 8, so every reduction has to round.
std::vector<std::uint8_t> Colour1001x751() {
  JpegShape shape;
  shape.width = 1001;
  shape.height = 751;
  return MakeJpeg(shape);
}

// Takes over the graphic's OnChange and hands it a pointer to itself, so it must stay in place for
// as long as the graphic can still notify.
struct ChangeCounter {
  int changes = 0;
  explicit ChangeCounter(TJPEGImage& jpeg) {
    jpeg.OnChange = [this](view::TGraphic*) { ++changes; };
  }
};

}  // namespace

TEST(JpegSize, ReportsAndDecodesToTheScaledSizeWithoutDecodingToAsk) {
  const std::vector<std::uint8_t> bytes = Colour1001x751();
  struct Case {
    view::TJPEGScale scale;
    int width, height;
  };
  // Sizes round up: 1001 / 2 = 500.5 gives 501, and 751 / 8 = 93.875 gives 94.
  for (const Case& c : {Case{view::jsFullSize, 1001, 751}, Case{view::jsHalf, 501, 376},
                        Case{view::jsQuarter, 251, 188}, Case{view::jsEighth, 126, 94}}) {
    SCOPED_TRACE(int(c.scale));
    auto jpeg = Load(bytes);
    jpeg->SetScale(c.scale);
    EXPECT_EQ(jpeg->Width(), c.width);
    EXPECT_EQ(jpeg->Height(), c.height);
    EXPECT_EQ(jpeg->DecodedBitmap(), nullptr) << "asking the size decoded";
    // Drawing is what decodes. The sizes are then asked again, because the answer worked out from
    // the header and the bitmap's real size must agree.
    DrawOnce(*jpeg);
    ASSERT_NE(jpeg->DecodedBitmap(), nullptr);
    EXPECT_EQ(jpeg->DecodedBitmap()->Width(), c.width);
    EXPECT_EQ(jpeg->DecodedBitmap()->Height(), c.height);
    EXPECT_EQ(jpeg->Width(), c.width);
    EXPECT_EQ(jpeg->Height(), c.height);
  }
}

TEST(JpegSettings, StartAt8BitOnlyOnScreensOf8BitsOrFewer) {
  struct Case {
    int depth;
    view::TJPEGPixelFormat expected;
  };
  for (const Case& c : {Case{4, view::jf8Bit}, Case{8, view::jf8Bit}, Case{16, view::jf24Bit}, Case{32, view::jf24Bit}}) {
    // The source refers to the loop's own case, so it has to be taken out again once the loop is
    // done.
    ui::SetScreenColorDepthSource([&] { return c.depth; });
    // A new graphic is built for each depth, since the depth decides the format an image starts
    // with.
    EXPECT_EQ(TJPEGImage().PixelFormat(), c.expected) << c.depth;
  }
  ui::SetScreenColorDepthSource(nullptr);
  TJPEGImage jpeg;
  EXPECT_EQ(jpeg.Scale(), view::jsFullSize);
  EXPECT_FALSE(jpeg.Grayscale());
  EXPECT_EQ(jpeg.Performance(), view::jpBestQuality);
}

// The screen's depth is asked once and kept, but never in place of what a
// test put in for it, before or after.
TEST(JpegSettings, TheScreenDepthKeptIsTheScreensWhateverWasPutInForIt) {
  // Asks the device directly, as bits per pixel times planes, to have a value that does not come
  // through the code under test.
  const auto screen = [] {
    HDC dc = GetDC(nullptr);
    const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    return depth;
  };
  // With a screen of 8 bits or fewer the real depth and the ones put in would lead to the same
  // pixel format, and the last check could not tell them apart.
  ASSERT_GT(screen(), 8) << "the case needs a screen of more than 8 bits";
  // Comes before the first question, so that a depth kept from an earlier test does not decide the
  // outcome.
  ui::DisplayModeChanged();
  ui::SetScreenColorDepthSource([] { return 8; });
  EXPECT_EQ(ui::ScreenColorDepth(), 8);
  ui::SetScreenColorDepthSource(nullptr);
  EXPECT_EQ(ui::ScreenColorDepth(), screen()) << "asked first under a stand-in";
  ui::SetScreenColorDepthSource([] { return 4; });
  EXPECT_EQ(TJPEGImage().PixelFormat(), view::jf8Bit) << "the kept depth hid the stand-in";
  ui::SetScreenColorDepthSource(nullptr);
  EXPECT_EQ(ui::ScreenColorDepth(), screen());
  EXPECT_EQ(TJPEGImage().PixelFormat(), view::jf24Bit);
}

TEST(JpegLoad, KeepsTheHeaderFacts) {
  JpegShape shape;
  auto colour = Load(MakeJpeg(shape));
  EXPECT_FALSE(colour->GrayscaleFile());
  EXPECT_FALSE(colour->ProgressiveFile());
  // The same shape is reused with one component and progressive coding, so both header flags must
  // flip while the size stays 64 x 48.
  shape.components = 1;
  shape.coding = Coding::Progressive;
  auto grey = Load(MakeJpeg(shape));
  EXPECT_TRUE(grey->GrayscaleFile());
  EXPECT_TRUE(grey->ProgressiveFile());
  EXPECT_EQ(grey->Width(), 64);
  EXPECT_EQ(grey->Height(), 48);
}

TEST(JpegSettings, OnlyAChangedValueDropsTheBitmapAndNotifies) {
  auto jpeg = Load(MakeJpeg(JpegShape{}));
  // Set outright because the starting format depends on the screen; otherwise setting 24-bit again
  // below could count as a change.
  jpeg->SetPixelFormat(view::jf24Bit);
  ChangeCounter counter(*jpeg);
  DrawOnce(*jpeg);
  const int afterDecode = counter.changes;  // the decode's own palette notice
  const view::TJPEGBitmap* decoded = jpeg->DecodedBitmap();
  ASSERT_NE(decoded, nullptr);

  // Each setter gets the value it already has. The bitmap must be the very same object afterwards,
  // not an equal one decoded anew.
  jpeg->SetScale(view::jsFullSize);
  jpeg->SetPixelFormat(view::jf24Bit);
  jpeg->SetGrayscale(false);
  jpeg->SetPerformance(view::jpBestQuality);
  EXPECT_EQ(counter.changes, afterDecode);
  EXPECT_EQ(jpeg->DecodedBitmap(), decoded);

  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  // The steps build on each other: the pixel format changes while the scale is already 1:2, and
  // grayscale while the format is already 8-bit.
  for (const Step& step : {Step{"scale", [&] { jpeg->SetScale(view::jsHalf); }},
                           Step{"pixel format", [&] { jpeg->SetPixelFormat(view::jf8Bit); }},
                           Step{"grayscale", [&] { jpeg->SetGrayscale(true); }},
                           Step{"performance", [&] { jpeg->SetPerformance(view::jpBestSpeed); }}}) {
    SCOPED_TRACE(step.name);
    // The step before dropped the bitmap, so it is decoded again to give this step something to
    // drop. The decode may mark the palette too, hence the reset before counting.
    DrawOnce(*jpeg);
    jpeg->SetPaletteModified(false);
    const int before = counter.changes;
    step.apply();
    EXPECT_EQ(counter.changes, before + 1);
    EXPECT_EQ(jpeg->DecodedBitmap(), nullptr);
    // A new scale keeps the colours, so it alone leaves the palette unmarked; the other three
    // settings can change them.
    EXPECT_EQ(jpeg->PaletteModified(), std::string(step.name) != "scale");
  }
}

// The form hands the four boxes over in one call; fitted or zoomed, the
// view owns the scale, and the call must leave it.
TEST(JpegSettings, OneCallSetsEveryValueAndTheScaleOnlyWhenAsked) {
  auto jpeg = Load(MakeJpeg(JpegShape{}));
  // A scale other than both the default and the wanted one, so that keeping it, resetting it and
  // taking the new one give three different results.
  jpeg->SetScale(view::jsQuarter);
  view::TJPEGDecodeSettings wanted = jpeg->DecodeSettings();
  wanted.scale = view::jsHalf;
  wanted.pixelFormat = view::jf8Bit;
  wanted.grayscale = true;
  wanted.performance = view::jpBestSpeed;
  // Flipped rather than set, so it differs from the current value whatever the default is.
  wanted.autoOrient = !wanted.autoOrient;

  jpeg->SetDecodeSettings(wanted, view::TJPEGImage::TScaleToo::No);
  view::TJPEGDecodeSettings got = jpeg->DecodeSettings();
  EXPECT_EQ(got.scale, view::jsQuarter);
  EXPECT_EQ(got.pixelFormat, view::jf8Bit);
  EXPECT_TRUE(got.grayscale);
  EXPECT_EQ(got.performance, view::jpBestSpeed);
  EXPECT_EQ(got.autoOrient, wanted.autoOrient);

  // The same settings once more: only the scale is still different, and this time it must be taken
  // over.
  jpeg->SetDecodeSettings(wanted, view::TJPEGImage::TScaleToo::Yes);
  EXPECT_EQ(jpeg->DecodeSettings().scale, view::jsHalf);
}

TEST(JpegPalette, EightBitAndGreyBitmapsCarryTheColourMap) {
  JpegShape shape;
  shape.width = 120;
  shape.height = 90;
  const std::vector<std::uint8_t> colour = MakeJpeg(shape);
  shape.components = 1;
  const std::vector<std::uint8_t> grey = MakeJpeg(shape);

  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* file;
    view::TJPEGPixelFormat pixelFormat;
    bool grayscale;
    view::TJPEGPerformance performance;
    int bitCount;
    std::size_t minColours, maxColours;
    bool greyPalette;
  };
  // A 24-bit bitmap has to come without a palette, hence 0 to 0 colours. The palette chosen for a
  // picture varies in size, so that case has a range; the others are exact.
  const Case cases[] = {
      {"24-bit colour", &colour, view::jf24Bit, false, view::jpBestQuality, 24, 0, 0, false},
      {"8-bit quality: chosen for the picture", &colour, view::jf8Bit, false, view::jpBestQuality, 8, 100, 236, false},
      {"8-bit speed: the 6x6x6 cube", &colour, view::jf8Bit, false, view::jpBestSpeed, 8, 216, 216, false},
      {"24-bit with grey: 8-bit grey", &colour, view::jf24Bit, true, view::jpBestQuality, 8, 236, 236, true},
      {"grey file at 24-bit RGB: 8-bit grey", &grey, view::jf24Bit, false, view::jpBestSpeed, 8, 236, 236, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto jpeg = Load(*c.file);
    jpeg->SetPixelFormat(c.pixelFormat);
    jpeg->SetGrayscale(c.grayscale);
    jpeg->SetPerformance(c.performance);
    // Cleared after the setters, which mark the palette themselves, so that the check below sees
    // only what the decode did.
    jpeg->SetPaletteModified(false);
    DrawOnce(*jpeg);
    const view::TJPEGBitmap& b = *jpeg->DecodedBitmap();
    EXPECT_EQ(b.BitCount(), c.bitCount);
    EXPECT_GE(b.Colours().size(), c.minColours);
    EXPECT_LE(b.Colours().size(), c.maxColours);
    EXPECT_EQ(jpeg->PaletteModified(), c.bitCount == 8);
    // Counts distinct values: one repeated grey would leave fewer than 236.
    std::set<int> greys;
    for (const RGBQUAD& q : b.Colours()) {
      if (c.greyPalette) {
        EXPECT_TRUE(q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue);
      }
      greys.insert(q.rgbRed);
    }
    if (c.greyPalette) {
      EXPECT_EQ(greys.size(), 236u) << "evenly spaced greys";
    }
  }
}

TEST(JpegColour, FourComponentFilesShowInTheirColoursAtBothDepths) {
  struct Case {
    const char* name;
    bool ycck, adobe;
    std::uint8_t inks[4];  // as stored in the file
  };
  // Red: no cyan, full magenta and yellow, no black; stored inverted when
  // the file carries the Adobe marker, as Adobe's programs write it.
  const Case cases[] = {
      {"CMYK, Adobe-inverted", false, true, {255, 0, 0, 255}},
      {"YCCK, Adobe-inverted", true, true, {255, 0, 0, 255}},
      {"CMYK, plain", false, false, {0, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    // Both depths run because the inks must become RGB in either case, at 8 bits with a palette on
    // top.
    for (view::TJPEGPixelFormat depth : {view::jf24Bit, view::jf8Bit}) {
      SCOPED_TRACE(testing::Message() << c.name << (depth == view::jf8Bit ? ", 8-bit" : ", 24-bit"));
      JpegShape shape;
      shape.components = 4;
      shape.ycck = c.ycck;
      shape.adobeMarker = c.adobe;
      shape.solid = true;
      std::copy(c.inks, c.inks + 4, shape.colour);
      auto jpeg = Load(MakeJpeg(shape));
      jpeg->SetPixelFormat(depth);
      DrawOnce(*jpeg);
      const view::TJPEGBitmap& b = *jpeg->DecodedBitmap();
      EXPECT_EQ(b.BitCount(), depth == view::jf8Bit ? 8 : 24);
      const RGBQUAD p = PixelOf(b, 30, 20);
      // The bounds leave a little room for lossy coding and, at 8 bits, for the nearest palette
      // colour.
      EXPECT_GE(p.rgbRed, 235);
      EXPECT_LE(p.rgbGreen, 20);
      EXPECT_LE(p.rgbBlue, 20);
    }
  }
}

// Grey from four components is ours: libjpeg's inks turned into light as
// at 24 bits, then weighted into grey, in the same 236 greys as any other
// grey output.
TEST(JpegColour, FourComponentFilesInGreyMatchTheirColourDecodeWeighted) {
  // The 24-bit colour decode of the same bytes serves as the reference, so the grey is compared
  // with decoded colours and not with the source picture, and coding loss largely cancels out.
  for (bool ycck : {false, true}) {
    JpegShape shape;
    shape.width = 80;
    shape.height = 60;
    shape.components = 4;
    shape.ycck = ycck;
    const std::vector<std::uint8_t> bytes = MakeJpeg(shape);
    auto colour = Load(bytes);
    colour->SetPixelFormat(view::jf24Bit);
    DrawOnce(*colour);
    const view::TJPEGBitmap& reference = *colour->DecodedBitmap();
    ASSERT_EQ(reference.BitCount(), 24);
    for (view::TJPEGPixelFormat depth : {view::jf24Bit, view::jf8Bit}) {
      for (view::TJPEGPerformance performance : {view::jpBestQuality, view::jpBestSpeed}) {
        SCOPED_TRACE(testing::Message() << (ycck ? "YCCK" : "CMYK") << ", depth " << int(depth) << ", performance "
                                        << int(performance));
        auto grey = Load(bytes);
        grey->SetPixelFormat(depth);
        grey->SetGrayscale(true);
        grey->SetPerformance(performance);
        grey->SetPaletteModified(false);
        // The draw is wrapped so that a JPEG error shows up as its message, next to the traced
        // case.
        ASSERT_EQ(JpegErrorOf([&] { DrawOnce(*grey); }), L"");
        const view::TJPEGBitmap& b = *grey->DecodedBitmap();
        EXPECT_EQ(b.BitCount(), 8);
        EXPECT_EQ(b.Colours().size(), 236u);
        EXPECT_TRUE(grey->PaletteModified());
        if (performance == view::jpBestSpeed) continue;  // its inverse DCT differs from the reference's
        int worst = 0;
        for (int y = 0; y < b.Height(); ++y)
          for (int x = 0; x < b.Width(); ++x) {
            const RGBQUAD p = PixelOf(b, x, y), c = PixelOf(reference, x, y);
            ASSERT_TRUE(p.rgbRed == p.rgbGreen && p.rgbGreen == p.rgbBlue);
            // The usual luminance weights: pure red gives 0.299 * 255 = 76.2. Adding 0.5 before
            // the cast rounds the difference to the nearest whole number.
            const double luma = 0.299 * c.rgbRed + 0.587 * c.rgbGreen + 0.114 * c.rgbBlue;
            worst = std::max(worst, static_cast<int>(std::abs(p.rgbRed - luma) + 0.5));
          }
        // 236 greys cannot hold all 256 levels, so an exact match is impossible; 2 covers the
        // nearest grey plus rounding.
        EXPECT_LE(worst, 2);
      }
    }
  }
}

// The claim alone decides, at the chosen scale and depth: a picture that
// cannot be held fails at once, as memory that cannot be had, before any
// report and without a bitmap.
TEST(JpegErrors, EnormousClaimsFailAtOnceWithoutDecoding) {
  JpegShape progressiveShape;
  progressiveShape.coding = Coding::Progressive;
  // Only the claimed size is enormous; the data behind it is still that of a small picture, so the
  // test itself needs little memory.
  const std::vector<std::uint8_t> progressive = ClaimSize(MakeJpeg(progressiveShape), 64250, 64250);
  const std::vector<std::uint8_t> baseline = ClaimSize(MakeJpeg(JpegShape{}), 22500, 33300);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* file;
    view::TJPEGScale scale;
    view::TJPEGPixelFormat depth;
    view::TJPEGPerformance performance;
  };
  // At 24 bits 22500 x 33300 takes about 2.25 billion bytes, at 8 bits about 749 million. The
  // progressive file fails even at 1:8, where the output is just 8032 x 8032, because libjpeg
  // keeps the coefficients of a progressive picture at full size whatever the scale.
  const Case cases[] = {
      {"progressive 64250 x 64250, 1:1", &progressive, view::jsFullSize, view::jf24Bit, view::jpBestQuality},
      {"progressive 64250 x 64250, 1:8", &progressive, view::jsEighth, view::jf8Bit, view::jpBestSpeed},
      {"baseline 22500 x 33300, 1:1 24-bit", &baseline, view::jsFullSize, view::jf24Bit, view::jpBestQuality},
      {"baseline 22500 x 33300, 1:1 8-bit", &baseline, view::jsFullSize, view::jf8Bit, view::jpBestQuality},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto jpeg = Load(*c.file);
    jpeg->SetScale(c.scale);
    jpeg->SetPixelFormat(c.depth);
    jpeg->SetPerformance(c.performance);
    int reports = 0;
    jpeg->OnProgress = [&](ui::TObject*, view::TProgressStage, std::uint8_t, bool, const RECT&,
                           const std::wstring&) { ++reports; };
    std::wstring message;
    // Only EOutOfMemory is caught. A JPEG error or anything else would leave the test and fail it,
    // since the kind of exception is part of the rule.
    try {
      DrawOnce(*jpeg);
    } catch (const ui::EOutOfMemory& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, L"Out of memory");
    EXPECT_EQ(reports, 0);
    // An empty bitmap, not a missing one, records that the decode was tried; that is why the next
    // paint does not try again.
    ASSERT_NE(jpeg->DecodedBitmap(), nullptr);
    EXPECT_TRUE(jpeg->DecodedBitmap()->Empty());
    // Like any failed decode: later paints show the empty bitmap quietly.
    EXPECT_NO_THROW(DrawOnce(*jpeg));
    EXPECT_EQ(reports, 0);
  }
  // At 1:8 the baseline claim is small enough, and decodes.
  auto small = Load(baseline);
  // 22500 / 8 = 2812.5 rounds up to 2813, and 33300 / 8 = 4162.5 to 4163. The scan data ends long
  // before that many rows, which is not an error either.
  small->SetScale(view::jsEighth);
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*small); }), L"");
  EXPECT_EQ(small->DecodedBitmap()->Width(), 2813);
  EXPECT_EQ(small->DecodedBitmap()->Height(), 4163);
}

TEST(JpegColour, ArithmeticCodedFilesDecode) {
  JpegShape shape;
  shape.coding = Coding::Arithmetic;
  shape.solid = true;
  shape.colour[0] = 200;
  shape.colour[1] = 40;
  shape.colour[2] = 90;
  auto jpeg = Load(MakeJpeg(shape));
  DrawOnce(*jpeg);
  const RGBQUAD p = PixelOf(*jpeg->DecodedBitmap(), 10, 10);
  // Three levels of room for quantisation and the trip through YCbCr and back.
  EXPECT_NEAR(p.rgbRed, 200, 3);
  EXPECT_NEAR(p.rgbGreen, 40, 3);
  EXPECT_NEAR(p.rgbBlue, 90, 3);
}

TEST(JpegErrors, HeaderErrorsFailTheLoadWithTheirNumber) {
  // Lacks the FF D8 marker that opens every JPEG file, so the load itself fails and no draw is
  // needed.
  const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g', ' ', 'f', 'i', 'l', 'e', '.'};
  EXPECT_EQ(JpegErrorOf([&] { Load(text); }), L"JPEG error #53");
  std::vector<std::uint8_t> headerOnly = MakeJpeg(JpegShape{});
  headerOnly.resize(40);  // ends long before the first scan
  EXPECT_NE(JpegErrorOf([&] { Load(headerOnly); }), L"");
  // Caught as the base class on purpose: the object must still name itself EJPEG.
  try {
    Load(text);
  } catch (const ui::EInvalidGraphic& e) {
    EXPECT_STREQ(e.ClassName(), L"EJPEG");
  }
}

TEST(JpegErrors, ATruncatedFileDecodesToItsEnd) {
  JpegShape shape;
  shape.width = 200;
  shape.height = 160;
  std::vector<std::uint8_t> bytes = MakeJpeg(shape);
  // Half the bytes keep the header and the first rows. libjpeg treats the early end as a warning
  // and fills in the rest, so the bitmap has its full 160 rows.
  bytes.resize(bytes.size() / 2);
  auto jpeg = Load(bytes);
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"");
  EXPECT_EQ(jpeg->DecodedBitmap()->Height(), 160);
}

TEST(JpegErrors, ADecodeErrorComesOnceAndLeavesTheBitmap) {
  // Every row decodes; the stray scan header is found after them.
  auto jpeg = Load(StrayScanHeader(MakeJpeg(JpegShape{})));
  int ends = 0, lastPercent = -1;
  jpeg->OnProgress = [&](ui::TObject*, view::TProgressStage stage, std::uint8_t percent, bool, const RECT&,
                         const std::wstring&) {
    // The comma keeps both actions under the if, so the percentage kept is that of the ending
    // report alone.
    if (stage == view::TProgressStage::psEnding) ++ends, lastPercent = percent;
  };
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"JPEG error #35");
  EXPECT_EQ(ends, 1);
  // A decode that fails ends its progress at 0, although all 48 rows were ready by then.
  EXPECT_EQ(lastPercent, 0);
  ASSERT_NE(jpeg->DecodedBitmap(), nullptr);
  EXPECT_EQ(jpeg->DecodedBitmap()->RowsReady(), 48);
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"") << "the second paint decoded again";
  EXPECT_EQ(ends, 1);
}

TEST(JpegErrors, DamagedScanDataNeverCrashes) {
  JpegShape shape;
  shape.width = 160;
  shape.height = 120;
  for (Coding coding : {Coding::Baseline, Coding::Progressive, Coding::Arithmetic}) {
    shape.coding = coding;
    const std::vector<std::uint8_t> good = MakeJpeg(shape);
    // Eight spacings, from every 7th byte to every 266th, for each of three codings: 24 damaged
    // files, from dense to sparse damage.
    for (std::size_t step = 7; step < 300; step += 37) {
      std::vector<std::uint8_t> bad = good;
      // Starts a third of the way in and spares the last two bytes, where the end marker sits. XOR
      // with a value other than zero changes each byte it touches.
      for (std::size_t i = good.size() / 3; i < bad.size() - 2; i += step) bad[i] ^= 0x5A;
      std::unique_ptr<TJPEGImage> jpeg;
      try {
        jpeg = Load(bad);
        DrawOnce(*jpeg);
      } catch (const view::EJPEG& e) {
        // rfind from position 0 tests for a prefix. Decoding without an error is fine too; another
        // kind of exception would escape and fail the test.
        EXPECT_EQ(e.Message().rfind(L"JPEG error #", 0), 0u);
      }
    }
  }
}

TEST(JpegErrors, AZeroLengthFileFailsWith42WhenFirstDecodedOrScaled) {
  // An empty file loads without complaint and has size 0 x 0; the error waits for the first use
  // that needs a header.
  auto full = Load({});
  EXPECT_EQ(full->Width(), 0);
  EXPECT_EQ(full->Height(), 0);
  int reports = 0;
  full->OnProgress = [&](ui::TObject*, view::TProgressStage, std::uint8_t, bool, const RECT&, const std::wstring&) {
    ++reports;
  };
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*full); }), L"JPEG error #42");
  EXPECT_EQ(reports, 0) << "the decode failed before its start report";
  // The failure is reported once, and later paints stay quiet.
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*full); }), L"");

  auto scaled = Load({});
  // Setting the scale only stores it. The error comes from the first question about the size,
  // since a scaled size has to be worked out from the file.
  EXPECT_EQ(JpegErrorOf([&] { scaled->SetScale(view::jsHalf); }), L"");
  EXPECT_EQ(JpegErrorOf([&] { scaled->Width(); }), L"JPEG error #42");
  EXPECT_EQ(JpegErrorOf([&] { scaled->Width(); }), L"") << "reported once";
  EXPECT_EQ(scaled->Width(), 0);
}

TEST(JpegErrors, AnExceptionOfAProgressHandlerLeavesTheDecodeAsItself) {
  JpegShape shape;
  shape.coding = Coding::Progressive;
  auto jpeg = Load(MakeJpeg(shape));
  unsigned long now = 1000;
  // Every look at the clock moves it on by 600 ms, so time passes between reports however fast
  // this small picture decodes.
  ui::SetTickCountSource([&] { return now += 600; });
  jpeg->OnProgress = [](ui::TObject*, view::TProgressStage stage, std::uint8_t, bool, const RECT&,
                        const std::wstring&) {
    // Thrown from inside the decode, and it must come out of the draw as EAbort, not turned into a
    // JPEG error.
    if (stage == view::TProgressStage::psRunning) throw ui::EAbort(L"stop");
  };
  bool aborted = false;
  try {
    DrawOnce(*jpeg);
  } catch (const ui::EAbort&) {
    aborted = true;
  }
  // The clock refers to a local variable, so it is put back before the test returns.
  ui::SetTickCountSource(nullptr);
  EXPECT_TRUE(aborted);
}

TEST(JpegFormats, RegistersJpegThenJpg) {
  view::RegisterJPEGFormats();
  const auto& entries = view::FileFormats().Entries();
  // Counted from the end because other formats may be registered already; only the order of the
  // last two matters here.
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2].extension, L"jpeg");
  EXPECT_EQ(entries.back().extension, L"jpg");
  EXPECT_EQ(entries.back().description, L"JPEG Image File");
  // The lookup ignores case, and both extensions lead to the same class.
  EXPECT_EQ(view::FindClassByExtension(L"JPG"), &TJPEGImage::Class);
  EXPECT_EQ(view::FindClassByExtension(L"Jpeg"), &TJPEGImage::Class);
}

// libjpeg 6b refused grey output from a file coded as RGB (error 27);
// libjpeg-turbo converts it, and we keep that.
TEST(JpegColour, GreyFromAnRgbCodedFileComesOutGrey) {
  JpegShape shape;
  shape.rgbCoded = true;
  shape.solid = true;
  shape.colour[0] = 255;
  auto jpeg = Load(MakeJpeg(shape));
  jpeg->SetGrayscale(true);
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"");
  const view::TJPEGBitmap& b = *jpeg->DecodedBitmap();
  EXPECT_EQ(b.BitCount(), 8);
  const RGBQUAD p = PixelOf(b, 5, 5);
  EXPECT_EQ(p.rgbRed, p.rgbGreen);
  EXPECT_EQ(p.rgbGreen, p.rgbBlue);
  // 0.299 * 255 = 76.2; the 4 leaves room for coding loss and the nearest of the greys.
  EXPECT_NEAR(p.rgbRed, 76, 4);  // the luminance of pure red
}
