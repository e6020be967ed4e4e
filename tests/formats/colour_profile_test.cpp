#include "formats/colour_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fixtures/icc.h"
#include "fixtures/jpeg.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"
#include "formats/colour_chunks.h"
#include "formats/jpeg_decoder.h"

namespace {

using fixtures::Bytes;
using fixtures::IccProfile;
using fixtures::IccSpace;
using formats::ColourLayout;
using formats::ColourTransform;

formats::ByteView View(const Bytes& b) { return {b.data(), b.size()}; }

// Every BGR value of a coarse cube, and each channel's whole range.
Bytes TestPixels() {
  Bytes bgr;
  for (int b = 0; b < 256; b += 17)
    for (int g = 0; g < 256; g += 17)
      for (int r = 0; r < 256; r += 17) bgr.insert(bgr.end(), {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)});
  for (int v = 0; v < 256; ++v) bgr.insert(bgr.end(), {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v / 2)});
  return bgr;
}

int Worst(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return a.size() == b.size() ? worst : 256;
}

TEST(ColourTransform, NothingRunsFromSrgbToSrgb) {
  const Bytes srgb = IccProfile(IccSpace::Srgb);
  const Bytes none;
  EXPECT_EQ(ColourTransform::Make(View(none), View(none), ColourLayout::Bgr24), nullptr);
  EXPECT_EQ(ColourTransform::Make(View(srgb), View(none), ColourLayout::Bgr24), nullptr) << "sRGB's own profile";
  EXPECT_EQ(ColourTransform::Make(View(none), View(srgb), ColourLayout::Bgra32), nullptr) << "an sRGB display";
  EXPECT_EQ(ColourTransform::Make(View(srgb), View(srgb), ColourLayout::Bgr24), nullptr);
  // Without a profile, grey and inks stay as today whatever the display.
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  EXPECT_EQ(ColourTransform::Make(View(none), View(p3), ColourLayout::Grey8), nullptr);
  EXPECT_EQ(ColourTransform::Make(View(none), View(p3), ColourLayout::InvertedCmyk32), nullptr);
  EXPECT_TRUE(formats::IsSrgbProfile(View(srgb)));
  EXPECT_FALSE(formats::IsSrgbProfile(View(p3)));
  // sRGB's primaries with a plain gamma of 2.2 are not sRGB: the darks differ.
  EXPECT_FALSE(formats::IsSrgbProfile(View(formats::ProfileFromChromaticities(formats::kSrgbChromaticities, 1 / 2.2))));
}

// Each profile's conversion is lcms2's own, to sRGB and to a wide display,
// within one step: the pixels' order, the strips and the threads add nothing.
TEST(ColourTransform, ConvertsAsLcmsDoesForEachProfileAndDisplay) {
  const Bytes pixels = TestPixels();
  struct Case {
    const char* name;
    IccSpace source;
    bool toP3;
  };
  const Case cases[] = {
      {"P3 to sRGB", IccSpace::DisplayP3, false}, {"Adobe RGB to sRGB", IccSpace::AdobeRgb, false},
      {"ProPhoto to sRGB", IccSpace::ProPhoto, false}, {"sRGB to P3", IccSpace::Srgb, true},
      {"Adobe RGB to P3", IccSpace::AdobeRgb, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = IccProfile(c.source);
    const Bytes display = c.toP3 ? IccProfile(IccSpace::DisplayP3) : Bytes();
    const auto t = ColourTransform::Make(View(source), View(display), ColourLayout::Bgr24);
    ASSERT_NE(t, nullptr);
    const auto width = static_cast<std::uint32_t>(pixels.size() / 3);
    Bytes out(pixels.size());
    t->Convert(pixels.data(), pixels.size(), out.data(), out.size(), width, 1);
    const Bytes expected = fixtures::LcmsBgr(pixels, source, display);
    EXPECT_LE(Worst(out, expected), 1);
    EXPECT_GT(Worst(out, pixels), 8) << "the colours did change";
  }
}

// A picture large enough to be cut into strips for several threads,
// converted in place with its rows padded, and 32-bit pixels keep alpha.
TEST(ColourTransform, LargePicturesInPlaceAndAlphaAsOnePass) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const std::uint32_t width = 1001, height = 700;
  const std::size_t stride = 4 * width + 4;
  Bytes bgra(stride * height);
  for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 7 + i / stride);
  const auto t = ColourTransform::Make(View(p3), {}, ColourLayout::Bgra32);
  ASSERT_NE(t, nullptr);
  Bytes converted = bgra;
  t->Convert(converted.data(), stride, converted.data(), stride, width, height);
  Bytes bgr, alpha, got, gotAlpha;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &bgra[y * stride + 4 * x];
      const std::uint8_t* q = &converted[y * stride + 4 * x];
      bgr.insert(bgr.end(), p, p + 3);
      got.insert(got.end(), q, q + 3);
      alpha.push_back(p[3]);
      gotAlpha.push_back(q[3]);
    }
  EXPECT_LE(Worst(got, fixtures::LcmsBgr(bgr, p3, {})), 1);
  EXPECT_EQ(gotAlpha, alpha);
  for (std::uint32_t y = 0; y < height; ++y)
    EXPECT_EQ(converted[y * stride + stride - 1], bgra[y * stride + stride - 1]) << "row padding, row " << y;
}

TEST(ColourTransform, GreyAndInkProfilesConvertTheirOwnLayouts) {
  const Bytes grey = IccProfile(IccSpace::Grey22);
  const auto g = ColourTransform::Make(View(grey), {}, ColourLayout::Grey8);
  ASSERT_NE(g, nullptr);
  Bytes ramp;
  for (int v = 0; v < 256; ++v) ramp.push_back(static_cast<std::uint8_t>(v));
  Bytes out(256 * 3);
  g->Convert(ramp.data(), ramp.size(), out.data(), out.size(), 256, 1);
  EXPECT_LE(Worst(out, fixtures::LcmsGreyToBgr(ramp, grey, {})), 1);

  const Bytes cmyk = IccProfile(IccSpace::Cmyk);
  const auto plain = ColourTransform::Make(View(cmyk), {}, ColourLayout::Cmyk32);
  const auto inverted = ColourTransform::Make(View(cmyk), {}, ColourLayout::InvertedCmyk32);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(inverted, nullptr);
  // No ink is white, all four are black; Adobe's inverted inks alike.
  const Bytes none = {0, 0, 0, 0}, full = {255, 255, 255, 255};
  Bytes white(3), black(3), invertedWhite(3);
  plain->Convert(none.data(), 4, white.data(), 3, 1, 1);
  plain->Convert(full.data(), 4, black.data(), 3, 1, 1);
  inverted->Convert(full.data(), 4, invertedWhite.data(), 3, 1, 1);
  EXPECT_LE(Worst(white, {255, 255, 255}), 2);
  EXPECT_LE(Worst(black, {0, 0, 0}), 2);
  EXPECT_EQ(invertedWhite, white);
}

// What lcms2 refuses, or what does not fit the picture, gives no
// transform: the picture keeps its numbers.
TEST(ColourTransform, BrokenOrMismatchedProfilesGiveNone) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const Bytes grey = IccProfile(IccSpace::Grey22);
  const Bytes cmyk = IccProfile(IccSpace::Cmyk);
  struct Case {
    const char* name;
    Bytes profile;
    ColourLayout in;
  };
  const Case cases[] = {
      {"cut to half", Bytes(p3.begin(), p3.begin() + static_cast<std::ptrdiff_t>(p3.size() / 2)), ColourLayout::Bgr24},
      {"cut inside the header", Bytes(p3.begin(), p3.begin() + 100), ColourLayout::Bgr24},
      {"size field too large", fixtures::WithSizeField(p3, 0x7FFFFFFF), ColourLayout::Bgr24},
      {"size field too small", fixtures::WithSizeField(p3, 140), ColourLayout::Bgr24},
      {"tags pointing at the tag table", fixtures::LoopingTags(p3), ColourLayout::Bgr24},
      {"grey profile for colour", grey, ColourLayout::Bgr24},
      {"colour profile for grey", p3, ColourLayout::Grey8},
      {"colour profile for inks", p3, ColourLayout::Cmyk32},
      {"ink profile for colour", cmyk, ColourLayout::Bgra32},
      {"says grey, holds colour", fixtures::WithColourSpace(p3, 0x47524159), ColourLayout::Grey8},
      {"text", Bytes(300, 'x'), ColourLayout::Bgr24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColourTransform::Make(View(c.profile), {}, c.in), nullptr);
  }
  // A display profile lcms2 refuses counts as sRGB.
  const Bytes broken(p3.begin(), p3.begin() + 200);
  EXPECT_EQ(ColourTransform::Make({}, View(broken), ColourLayout::Bgr24), nullptr);
  EXPECT_NE(ColourTransform::Make(View(p3), View(broken), ColourLayout::Bgr24), nullptr);
}

TEST(ColourTransform, PngChromaticitiesMakeTheProfileThatLcmsWould) {
  // Adobe RGB as PNG's cHRM and gAMA would say it.
  const formats::Chromaticities adobe{0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
  const Bytes made = formats::ProfileFromChromaticities(adobe, 256.0 / 563);
  ASSERT_FALSE(made.empty());
  const Bytes pixels = TestPixels();
  EXPECT_LE(Worst(fixtures::LcmsBgr(pixels, made, {}), fixtures::LcmsBgr(pixels, IccProfile(IccSpace::AdobeRgb), {})), 1);
  EXPECT_TRUE(formats::ProfileFromChromaticities({0.3127, 0.3290, 0.64, 0.33, 0.64, 0.33, 0.15, 0.06}, 0.45).empty())
      << "two primaries in one place";
  EXPECT_TRUE(formats::ProfileFromChromaticities(adobe, 0).empty());
  EXPECT_TRUE(formats::ProfileFromChromaticities({0, 0, 0, 0, 0, 0, 0, 0}, 0.45).empty());
}

TEST(ColourChunks, PngChunksBeforeThePixelsSayWhatTheColoursAre) {
  const fixtures::Image image = fixtures::MakeImage(4, 3, [](int x, int y) {
    return fixtures::Rgba{std::uint8_t(x * 60), std::uint8_t(y * 80), 90, 255};
  });
  fixtures::PngColourChunks chunks;
  chunks.gamma = 45455;
  chunks.chrm = {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000};
  const Bytes file = fixtures::PngWithColour(image, chunks);
  const formats::PngColour c = formats::ReadPngColour(View(file));
  EXPECT_TRUE(c.hasGamma);
  EXPECT_DOUBLE_EQ(c.gamma, 0.45455);
  EXPECT_TRUE(c.hasChromaticities);
  EXPECT_DOUBLE_EQ(c.chromaticities.greenX, 0.21);
  EXPECT_FALSE(c.srgb || c.hasIccp);

  fixtures::PngColourChunks srgb;
  srgb.srgb = true;
  srgb.iccp = IccProfile(IccSpace::Srgb);
  const formats::PngColour s = formats::ReadPngColour(View(fixtures::PngWithColour(image, srgb)));
  EXPECT_TRUE(s.srgb && s.hasIccp);
  EXPECT_FALSE(s.hasGamma);
  // A gAMA after the pixels does not count, nor one of the wrong length.
  Bytes late = fixtures::Png(image, fixtures::PngKind::Rgb8);
  late.resize(late.size() - 12);
  fixtures::PngChunk(late, "gAMA", {0, 0, 0xB1, 0x8F});
  fixtures::PngChunk(late, "IEND", {});
  EXPECT_FALSE(formats::ReadPngColour(View(late)).hasGamma);
  EXPECT_FALSE(formats::ReadPngColour(View(Bytes(file.begin(), file.begin() + 40))).hasGamma) << "cut short";
}

TEST(ColourChunks, TiffIccTagGivesItsBytesOnlyWhenInsideTheFile) {
  const fixtures::Image image = fixtures::MakeImage(3, 2, [](int, int) { return fixtures::Rgba{1, 2, 3, 255}; });
  const Bytes plain = fixtures::Tiff({image}, false);
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const Bytes tagged = fixtures::TiffWithProfile(plain, p3);
  EXPECT_EQ(formats::TiffIccProfile(View(tagged)), p3);
  EXPECT_TRUE(formats::TiffIccProfile(View(plain)).empty());
  // The profile's bytes cut off at the end of the file.
  const Bytes cut(tagged.begin(), tagged.end() - 20);
  EXPECT_TRUE(formats::TiffIccProfile(View(cut)).empty());
}

TEST(JpegIcc, TheProfileComesWholeFromItsChunksOrNotAtAll) {
  const Bytes jpeg = fixtures::MakeJpeg({});
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  auto read = [](const Bytes& file) {
    formats::JpegDecoder d(file.data(), file.size(), [](int) { throw std::runtime_error("jpeg"); });
    d.ReadHeader();
    return d.IccProfile();
  };
  EXPECT_TRUE(read(jpeg).empty());
  EXPECT_EQ(read(fixtures::WithIccChunks(jpeg, p3)), p3);
  EXPECT_EQ(read(fixtures::WithIccChunks(jpeg, p3, 100)), p3) << "in many chunks";
  EXPECT_TRUE(read(fixtures::WithIccChunks(jpeg, p3, 100, 200)).empty()) << "a chunk count that lies";
}

}  // namespace
