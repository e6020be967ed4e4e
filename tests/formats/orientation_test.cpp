#include "formats/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using formats::Orientation;

// A picture of one-byte pixels with rows padded to stride bytes.
struct Picture {
  std::uint32_t width, height;
  std::size_t stride;
  std::vector<std::uint8_t> bytes;
  Picture(std::uint32_t w, std::uint32_t h, unsigned pixelBytes, std::size_t padding = 0)
      : width(w), height(h), stride(w * pixelBytes + padding), bytes(stride * h, 0xEE) {}
  formats::PixelRows Rows() { return {bytes.data(), stride, width, height}; }
};

Picture Oriented(Picture& stored, unsigned pixelBytes, Orientation o, std::size_t padding = 0) {
  const bool swap = formats::SwapsAxes(o);
  Picture shown(swap ? stored.height : stored.width, swap ? stored.width : stored.height, pixelBytes, padding);
  formats::OrientPixels(stored.Rows(), shown.Rows(), pixelBytes, o);
  return shown;
}

// Rows of letters, one letter a pixel, rows separated by "/".
std::string Letters(const Picture& p, unsigned pixelBytes, unsigned channel = 0) {
  std::string out;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    if (y) out += '/';
    for (std::uint32_t x = 0; x < p.width; ++x)
      out += static_cast<char>(p.bytes[y * p.stride + x * pixelBytes + channel]);
  }
  return out;
}

TEST(OrientPixels, EachOrientationOfAThreeByTwoPictureAtEveryPixelSize) {
  // abc/def as stored; what each value shows, worked out by hand from the
  // tag's definition (which stored side becomes the top and the left).
  const char* const shown[] = {nullptr, "abc/def", "cba/fed", "fed/cba", "def/abc",
                               "ad/be/cf", "da/eb/fc", "fc/eb/da", "cf/be/ad"};
  for (unsigned pixelBytes : {1u, 2u, 3u, 4u})
    for (int o = 1; o <= 8; ++o) {
      Picture stored(3, 2, pixelBytes, 3);
      for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
          for (unsigned c = 0; c < pixelBytes; ++c)
            stored.bytes[y * stored.stride + x * pixelBytes + c] = static_cast<std::uint8_t>('a' + y * 3 + x + c * 8);
      const Picture result = Oriented(stored, pixelBytes, static_cast<Orientation>(o), 1);
      for (unsigned c = 0; c < pixelBytes; ++c) {
        std::string expected = shown[o];
        for (char& ch : expected)
          if (ch != '/') ch = static_cast<char>(ch + c * 8);
        EXPECT_EQ(Letters(result, pixelBytes, c), expected) << "orientation " << o << ", " << pixelBytes << " bytes";
      }
      // The padding of the shown rows is left alone.
      EXPECT_EQ(result.bytes[result.width * pixelBytes], 0xEE) << "orientation " << o;
    }
}

TEST(OrientPixels, TurnsComposeAcrossTileEdgesOfALargePicture) {
  // Larger than the tiles in both directions and not a multiple of them.
  const std::uint32_t w = 203, h = 131;
  Picture stored(w, h, 3, 2);
  for (std::size_t i = 0; i < stored.bytes.size(); ++i) stored.bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  auto same = [&](const Picture& p) {
    if (p.width != w || p.height != h) return false;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w * 3; ++x)
        if (p.bytes[y * p.stride + x] != stored.bytes[y * stored.stride + x]) return false;
    return true;
  };
  Picture clockwise = Oriented(stored, 3, formats::kRotated90);
  EXPECT_TRUE(same(Oriented(clockwise, 3, formats::kRotated270))) << "a quarter each way";
  Picture half = Oriented(clockwise, 3, formats::kRotated90);
  Picture direct = Oriented(stored, 3, formats::kRotated180);
  EXPECT_EQ(half.bytes, direct.bytes) << "two quarters make a half turn";
  Picture mirrored = Oriented(clockwise, 3, formats::kMirrored);
  Picture transposed = Oriented(stored, 3, formats::kTransposed);
  EXPECT_EQ(mirrored.bytes, transposed.bytes) << "a quarter clockwise, then mirrored, is the transpose";
  EXPECT_TRUE(same(Oriented(transposed, 3, formats::kTransposed)));
  Picture transversed = Oriented(stored, 3, formats::kTransversed);
  EXPECT_TRUE(same(Oriented(transversed, 3, formats::kTransversed)));
  Picture flipped = Oriented(stored, 3, formats::kFlipped);
  EXPECT_TRUE(same(Oriented(flipped, 3, formats::kFlipped)));
}

TEST(OrientPixels, AnEmptyPictureWritesNothing) {
  Picture stored(0, 4, 3);
  Picture shown(4, 1, 3);
  formats::OrientPixels(stored.Rows(), {shown.bytes.data(), shown.stride, 4, 0}, 3, formats::kRotated90);
  EXPECT_EQ(shown.bytes, std::vector<std::uint8_t>(12, 0xEE));
}

}  // namespace
