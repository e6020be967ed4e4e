/*
 * Turns small pixel pictures through orientations 1 to 8 and checks the results, first against
 * strings worked out by hand and then against one another. Most tests fill a Picture, pass it
 * through Oriented, which sizes a second Picture and has the pixels written into it, and compare
 * the two as letters or bytes. Composition, inverses and rectangle mapping are judged by the
 * pixels that such a turn really moves, so those tests lean on the first ones holding.
 */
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
  // Must stay declared before bytes: members are initialised in this order, and the buffer's size
  // is computed from stride.
  std::size_t stride;
  std::vector<std::uint8_t> bytes;
  // Everything, padding included, starts as 0xEE, so a byte that was never written can be told
  // apart. Three pixels of 2 bytes with 3 bytes of padding give a stride of 9.
  Picture(std::uint32_t w, std::uint32_t h, unsigned pixelBytes, std::size_t padding = 0)
      : width(w), height(h), stride(w * pixelBytes + padding), bytes(stride * h, 0xEE) {}
  // The result points into bytes, so the Picture must outlive it.
  formats::PixelRows Rows() { return {bytes.data(), stride, width, height}; }
};

// Sizes the result before the turn: a 4 by 3 picture becomes 3 by 4 when the axes swap. The
// padding is that of the result alone. The source is not const because Rows() hands out a writable
// pointer.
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
    // The separator goes before each row but the first, so two rows read "abc/def" with no slash
    // at the end.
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
      // Padding of 3 here and 1 in the result keeps the strides apart: with 2-byte pixels they are
      // 9 against 7, or 5 once the axes swap. Using one stride for both pictures would show.
      Picture stored(3, 2, pixelBytes, 3);
      // Channel c holds the pixel's letter plus 8 * c, so channel 0 runs from 'a' to 'f' and
      // channel 1 from 'i' to 'n'. Bytes swapped within a pixel therefore fail as well as
      // misplaced pixels.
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
  // The i / 251 term keeps the pattern from repeating every 256 bytes, as i * 31 alone would, so a
  // block copied from the wrong place is unlikely to match.
  for (std::size_t i = 0; i < stored.bytes.size(); ++i) stored.bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  // Compares pixels only: stored has 2 bytes of padding a row (stride 611) and the results have
  // none (609), so their byte vectors could not be equal. The size is checked first because it
  // bounds the indexing.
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
  // On the small picture: abc/def turned clockwise is da/eb/fc, and mirroring that gives ad/be/cf,
  // the transpose.
  Picture mirrored = Oriented(clockwise, 3, formats::kMirrored);
  Picture transposed = Oriented(stored, 3, formats::kTransposed);
  EXPECT_EQ(mirrored.bytes, transposed.bytes) << "a quarter clockwise, then mirrored, is the transpose";
  // Transposing, transversing and flipping each undo themselves, so doing one twice must bring the
  // stored pixels back.
  EXPECT_TRUE(same(Oriented(transposed, 3, formats::kTransposed)));
  Picture transversed = Oriented(stored, 3, formats::kTransversed);
  EXPECT_TRUE(same(Oriented(transversed, 3, formats::kTransversed)));
  Picture flipped = Oriented(stored, 3, formats::kFlipped);
  EXPECT_TRUE(same(Oriented(flipped, 3, formats::kFlipped)));
}

TEST(OrientPixels, AnEmptyPictureWritesNothing) {
  Picture stored(0, 4, 3);
  Picture shown(4, 1, 3);
  // A picture 0 wide and 4 high turns into one 4 wide and 0 high. The view says height 0 but has
  // 12 real bytes behind it, so a stray write would be seen.
  formats::OrientPixels(stored.Rows(), {shown.bytes.data(), shown.stride, 4, 0}, 3, formats::kRotated90);
  EXPECT_EQ(shown.bytes, std::vector<std::uint8_t>(12, 0xEE));
}

// A 4 by 3 picture whose every pixel is a letter of its own.
Picture Lettered() {
  Picture p(4, 3, 1);
  // Reads abcd/efgh/ijkl. Without padding, byte i is pixel i, and as all letters differ and the
  // sides are unequal, no two orientations look alike.
  for (std::uint32_t i = 0; i < 12; ++i) p.bytes[i] = static_cast<std::uint8_t>('a' + i);
  return p;
}

TEST(OrientationGroup, ComposingIsDoingOneAfterTheOtherForAllSixtyFourPairs) {
  Picture stored = Lettered();
  for (int first = 1; first <= 8; ++first)
    for (int then = 1; then <= 8; ++then) {
      const auto a = static_cast<Orientation>(first), b = static_cast<Orientation>(then);
      Picture once = Oriented(stored, 1, a);
      const Picture twice = Oriented(once, 1, b);
      // Compose takes the orientation applied first as its first argument; swapping them would
      // fail for pairs that do not commute, such as a quarter turn and a mirroring.
      const Picture composed = Oriented(stored, 1, formats::Compose(a, b));
      EXPECT_EQ(Letters(composed, 1), Letters(twice, 1)) << first << " then " << then;
    }
}

TEST(OrientationGroup, TheInverseUndoesEachOrientationEitherWayRound) {
  Picture stored = Lettered();
  for (int o = 1; o <= 8; ++o) {
    const auto orientation = static_cast<Orientation>(o);
    EXPECT_EQ(formats::Compose(orientation, formats::InverseOf(orientation)), formats::kAsStored) << o;
    EXPECT_EQ(formats::Compose(formats::InverseOf(orientation), orientation), formats::kAsStored) << o;
    Picture shown = Oriented(stored, 1, orientation);
    EXPECT_EQ(Letters(Oriented(shown, 1, formats::InverseOf(orientation)), 1), Letters(stored, 1)) << o;
  }
}

TEST(OrientRect, TheRectangleHoldsExactlyThePixelsItHeldAsStored) {
  // A 2 by 2 block off every edge of a 7 by 5 picture, and a column at
  // the left edge: whatever the turn, the marked pixels are the rectangle.
  const std::uint32_t w = 7, h = 5;
  // Left, top, right, bottom, with right and bottom exclusive: the first covers columns 1 and 2 of
  // rows 2 and 3.
  const formats::PixelRect rects[] = {{1, 2, 3, 4}, {0, 0, 1, 5}, {4, 0, 7, 2}};
  for (const formats::PixelRect& r : rects)
    for (int o = 1; o <= 8; ++o) {
      Picture stored(w, h, 1);
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
          stored.bytes[y * stored.stride + x] = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      const Picture shown = Oriented(stored, 1, static_cast<Orientation>(o));
      // The width and height passed are those of the stored picture, not the shown one. For a
      // quarter clockwise, {1, 2, 3, 4} in height 5 must become {1, 1, 3, 3}, as left is 5 - 4 and
      // right is 5 - 2.
      const formats::PixelRect got = formats::OrientRect(static_cast<Orientation>(o), r, w, h);
      for (std::uint32_t y = 0; y < shown.height; ++y)
        for (std::uint32_t x = 0; x < shown.width; ++x) {
          // Pixels outside are checked too, so a rectangle that is too large fails just as one
          // that is too small.
          const bool inside = x >= got.left && x < got.right && y >= got.top && y < got.bottom;
          EXPECT_EQ(shown.bytes[y * shown.stride + x] != 0, inside)
              << "orientation " << o << ", rect " << r.left << "," << r.top << " at " << x << "," << y;
        }
    }
}

}  // namespace
