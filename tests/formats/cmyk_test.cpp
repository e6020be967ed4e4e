#include "formats/cmyk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tiff_reader.h"

namespace {

// Ink levels a conversion gets wrong first: none, a trace, about half,
// almost all, all; for 16 bits also those whose upper byte alone is off
// from the rounded 8-bit value (0xFF00 is nearer 254 than 255).
const std::uint16_t kLevels8[] = {0, 1, 127, 128, 254, 255};
const std::uint16_t kLevels16[] = {0, 1, 0x00FF, 0x7F80, 0x8000, 0x80FF, 0xFF00, 0xFFFE, 0xFFFF};

struct Pixel {
  std::uint16_t c, m, y, k, a;
};

// The light of each ink under black, as a fraction of all light, rounded
// once to 8 bits: the reference, in floating point.
std::uint8_t Light(double ink, double black, double full) {
  return static_cast<std::uint8_t>(std::lround(255.0 * (1 - ink / full) * (1 - black / full)));
}

TEST(Cmyk, EachLayoutGivesTheRoundedLightOfItsWholeSamples) {
  const struct {
    const char* name;
    formats::CmykLayout layout;
  } layouts[] = {{"8-bit", {1, false, false}},
                 {"8-bit with alpha", {1, true, false}},
                 {"16-bit", {2, false, false}},
                 {"16-bit big-endian", {2, false, true}},
                 {"16-bit with alpha", {2, true, false}},
                 {"16-bit big-endian with alpha", {2, true, true}}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.name);
    const bool wide = l.layout.bytesPerSample == 2;
    const std::vector<std::uint16_t> levels =
        wide ? std::vector<std::uint16_t>(std::begin(kLevels16), std::end(kLevels16))
             : std::vector<std::uint16_t>(std::begin(kLevels8), std::end(kLevels8));
    const double full = wide ? 65535 : 255;
    std::vector<Pixel> pixels;
    const std::size_t n = levels.size();
    for (std::size_t i = 0; i < n * n; ++i)
      pixels.push_back({levels[i % n], levels[(i / n + i) % n], levels[(2 * i + 1) % n], levels[i / n],
                        levels[(3 * i + 2) % n]});
    std::vector<std::uint8_t> row;
    auto put = [&](std::uint16_t v) {
      if (!wide) row.push_back(static_cast<std::uint8_t>(v));
      else if (l.layout.bigEndian) row.insert(row.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
      else row.insert(row.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    for (const Pixel& p : pixels) {
      for (std::uint16_t v : {p.c, p.m, p.y, p.k}) put(v);
      if (l.layout.alpha) put(p.a);
    }
    std::vector<std::uint8_t> bgra(pixels.size() * 4, 0xAA);
    formats::CmykRowToBgra(row.data(), bgra.data(), pixels.size(), l.layout);
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Pixel& p = pixels[i];
      const std::uint8_t expected[4] = {Light(p.y, p.k, full), Light(p.m, p.k, full), Light(p.c, p.k, full),
                                        l.layout.alpha ? static_cast<std::uint8_t>(std::lround(255.0 * p.a / full))
                                                       : std::uint8_t{255}};
      for (int c = 0; c < 4; ++c)
        if (bgra[4 * i + c] != expected[c] && wrong++ < 4)
          ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << int(bgra[4 * i + c]) << " expected "
                        << int(expected[c]) << " (c m y k a " << p.c << " " << p.m << " " << p.y << " " << p.k << " "
                        << p.a << ")";
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Cmyk, TheProbeIsASoundBigEndianTiffOfOnePixel) {
  std::size_t size = 0;
  const std::uint8_t* probe = formats::BigEndianCmyk16Probe(size);
  const formats::TiffInfo info = formats::ReadTiff({probe, size});
  ASSERT_EQ(info.status, formats::Status::Ok);
  EXPECT_TRUE(info.bigEndian);
  EXPECT_EQ(info.width, 1u);
  EXPECT_EQ(info.height, 1u);
  EXPECT_EQ(info.entryCount, 10u);
}

}  // namespace
