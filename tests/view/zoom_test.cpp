// The arithmetic behind fitting and zooming, and the smooth reduction.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "view/reduce.h"
#include "view/zoom.h"

namespace {

using view::TZoomFactor;

TEST(Zoom, FitSizeReducesWhatIsLargerKeepsWhatIsSmallerAndNeverPassesTheArea) {
  struct Case {
    SIZE picture, area, expected;
  } cases[] = {
      {{3000, 2000}, {450, 360}, {450, 300}},  // width limits
      {{2000, 3000}, {450, 360}, {240, 360}},  // height limits
      {{100, 50}, {450, 360}, {100, 50}},      // smaller: its own size
      {{450, 360}, {450, 360}, {450, 360}},    // exactly the area
      {{451, 360}, {450, 360}, {450, 359}},    // one pixel too wide
      {{10000, 1}, {450, 360}, {450, 1}},      // a line stays a line
      {{1, 10000}, {450, 360}, {1, 360}},
      {{0, 100}, {450, 360}, {0, 0}},          // nothing to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.cx << "x" << c.picture.cy);
    const SIZE s = view::FitSize(c.picture, c.area);
    EXPECT_EQ(s.cx, c.expected.cx);
    EXPECT_EQ(s.cy, c.expected.cy);
  }
  // Across many shapes: inside the area, and one side fills it.
  for (int w = 300; w < 5000; w += 97)
    for (int h = 300; h < 5000; h += 89) {
      const SIZE s = view::FitSize({w, h}, {473, 376});
      ASSERT_LE(s.cx, 473);
      ASSERT_LE(s.cy, 376);
      if (w > 473 || h > 376) {
        ASSERT_TRUE(s.cx == 473 || s.cy == 376) << w << "x" << h;
      }
    }
}

TEST(Zoom, JpegReductionIsTheLargestWhoseOutputStillCoversTheShownSize) {
  struct Case {
    SIZE full, shown;
    int expected;
  } cases[] = {
      {{6000, 4000}, {450, 300}, 8},  // 750x500 covers it
      {{6000, 4000}, {1000, 667}, 4},  // 1500x1000; 750 would not
      {{6000, 4000}, {3000, 2000}, 2},
      {{6000, 4000}, {3001, 2000}, 1},
      {{6001, 4001}, {751, 501}, 8},  // libjpeg rounds its output up
      {{100, 100}, {100, 100}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(view::JpegReduction(c.full, c.shown), c.expected) << c.shown.cx;
}

// The factor of a step, or 0 for none.
double StepValue(const std::optional<TZoomFactor>& f) { return f ? f->Value() : 0; }

TEST(Zoom, StepsRunFromAnEighthToEightfoldAndStopAtEitherEndOrAtTheSizeLimit) {
  const SIZE small{100, 80};
  const auto walk = [&](bool in) {
    std::vector<double> seen;
    SIZE shown = small;
    for (int i = 0; i < 8; ++i) {
      const std::optional<TZoomFactor> f = view::NextZoomStep(small, shown, in);
      seen.push_back(StepValue(f));
      if (f) shown = view::Zoomed(small, *f);
    }
    return seen;
  };
  EXPECT_EQ(walk(true), (std::vector<double>{1.5, 2, 3, 4, 6, 8, 0, 0}));
  EXPECT_EQ(walk(false), (std::vector<double>{2.0 / 3, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125, 0, 0}));
  // 6000 pixels wide stops at 4x: 6x would pass the limit.
  EXPECT_FALSE(view::NextZoomStep({6000, 4000}, {24000, 16000}, true));
  const SIZE z = view::Zoomed({100, 80}, TZoomFactor{2, 3});
  EXPECT_EQ(z.cx, 67);
  EXPECT_EQ(z.cy, 53);
  EXPECT_EQ(view::Zoomed({5, 5}, TZoomFactor{1, 8}).cx, 1) << "never vanishes";
  // Steps that show the same pixels are passed over, and where only such
  // steps are left there is none.
  EXPECT_DOUBLE_EQ(StepValue(view::NextZoomStep({5, 5}, {1, 1}, true)), 1.0 / 3);
  EXPECT_FALSE(view::NextZoomStep({5, 5}, {1, 1}, false));
}

// Fitted, a picture is shown at a scale of its own between the steps (or
// at its own size when it is smaller than the view): the steps go on from
// there, one each way, and never the wrong way.
TEST(Zoom, FromFitEachDirectionGivesTheNextStepFromTheFittedScale) {
  struct Case {
    const char* label;
    SIZE picture, area;
    double in, out;  // 0: no step, the fitted picture stays
  } cases[] = {
      {"more than 8x the view", {4000, 3000}, {469, 376}, 1.0 / 8, 0},
      {"between 1/8 and 1/6", {3000, 2000}, {450, 360}, 1.0 / 6, 1.0 / 8},
      {"between 1/3 and 1/2", {1200, 800}, {469, 376}, 1.0 / 2, 1.0 / 3},
      {"fitted exactly at a step", {938, 704}, {469, 376}, 2.0 / 3, 1.0 / 3},
      {"tall", {2000, 6000}, {469, 376}, 1.0 / 8, 0},
      {"1/8 shows the fitted size", {4001, 3000}, {500, 400}, 1.0 / 6, 0},
      {"smaller than the view", {100, 50}, {469, 376}, 1.5, 2.0 / 3},
      {"exactly the view", {469, 376}, {469, 376}, 1.5, 2.0 / 3},
      {"one step in passes the size limit", {300000, 10}, {469, 376}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SIZE fitted = view::FitSize(c.picture, c.area);
    const std::optional<TZoomFactor> in = view::NextZoomStep(c.picture, fitted, true);
    const std::optional<TZoomFactor> out = view::NextZoomStep(c.picture, fitted, false);
    EXPECT_DOUBLE_EQ(StepValue(in), c.in);
    EXPECT_DOUBLE_EQ(StepValue(out), c.out);
    const long long fittedSides = static_cast<long long>(fitted.cx) + fitted.cy;
    if (in) {
      const SIZE s = view::Zoomed(c.picture, *in);
      EXPECT_GT(static_cast<long long>(s.cx) + s.cy, fittedSides) << "zooming in made it no larger";
    }
    if (out) {
      const SIZE s = view::Zoomed(c.picture, *out);
      EXPECT_LT(static_cast<long long>(s.cx) + s.cy, fittedSides) << "zooming out made it no smaller";
    }
  }
}

TEST(Reduce, EachOutputPixelIsTheMeanOfItsBlock) {
  // 4x2 of grey levels to 2x1: the means of the two 2x2 blocks.
  const std::uint32_t src[] = {0x000000, 0x646464, 0xC8C8C8, 0xFFFFFF,
                               0x0A0A0A, 0x1E1E1E, 0xC8C8C8, 0xFFFFFF};
  std::uint32_t dst[2] = {};
  view::ReduceByArea(src, 4, 2, dst, 2, 1);
  EXPECT_EQ(dst[0], 0x232323u);  // (0 + 100 + 10 + 30) / 4 = 35
  EXPECT_EQ(dst[1], 0xE4E4E4u);  // (200 + 255 + 200 + 255) / 4 = 227.5
  // Channels stay apart: red and blue columns mix into purple.
  const std::uint32_t stripes[] = {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF};
  std::uint32_t mixed[2] = {};
  view::ReduceByArea(stripes, 4, 1, mixed, 2, 1);
  EXPECT_EQ(mixed[0], 0x800080u);
  EXPECT_EQ(mixed[1], 0x800080u);
  // Uneven blocks: 3 to 2 takes one column, then two.
  const std::uint32_t three[] = {0x000030, 0x000060, 0x000090};
  std::uint32_t two[2] = {};
  view::ReduceByArea(three, 3, 1, two, 2, 1);
  EXPECT_EQ(two[0], 0x000030u);
  EXPECT_EQ(two[1], 0x000078u);
}

// Each output pixel against its block summed directly, over sizes whose
// blocks are even, uneven, one pixel wide or tall, and large.
TEST(Reduce, EverySizeGivesTheRoundedMeanOfEachBlock) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{8, 8, 4, 4}, {7, 5, 3, 2}, {1500, 1000, 1132, 755}, {750, 500, 469, 313},
                        {97, 3, 96, 1}, {5, 97, 1, 13}, {640, 480, 1, 1}, {333, 222, 333, 222}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> src(static_cast<size_t>(c.sw) * c.sh);
    unsigned seed = 99u + static_cast<unsigned>(c.sw);
    for (std::uint32_t& p : src) {
      seed = seed * 1103515245u + 12345u;
      p = (seed >> 8) & 0xFFFFFF;
    }
    std::vector<std::uint32_t> dst(static_cast<size_t>(c.dw) * c.dh, 0xDEADBEEF);
    view::ReduceByArea(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh);
    int wrong = 0;
    for (int y = 0; y < c.dh && wrong == 0; ++y)
      for (int x = 0; x < c.dw && wrong == 0; ++x) {
        const long long x0 = 1LL * x * c.sw / c.dw, x1 = 1LL * (x + 1) * c.sw / c.dw;
        const long long y0 = 1LL * y * c.sh / c.dh, y1 = 1LL * (y + 1) * c.sh / c.dh;
        std::uint64_t sum[3] = {};
        for (long long sy = y0; sy < y1; ++sy)
          for (long long sx = x0; sx < x1; ++sx)
            for (int k = 0; k < 3; ++k) sum[k] += (src[static_cast<size_t>(sy * c.sw + sx)] >> (8 * k)) & 0xFF;
        const std::uint64_t n = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
        std::uint32_t want = 0;
        for (int k = 0; k < 3; ++k) want |= static_cast<std::uint32_t>((sum[k] + n / 2) / n) << (8 * k);
        const std::uint32_t got = dst[static_cast<size_t>(y) * c.dw + x];
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y << ": "
                        << std::hex << got << " instead of " << want;
        }
      }
  }
}

// White stays white on both sides of the block size where 32-bit sums of
// the three channels would overflow.
TEST(Reduce, BlocksOfMillionsOfPixelsDoNotOverflow) {
  for (const SIZE side : {SIZE{4095, 4096}, SIZE{4096, 4097}}) {
    std::vector<std::uint32_t> white(static_cast<size_t>(side.cx) * side.cy, 0xFFFFFF);
    std::uint32_t one = 0;
    view::ReduceByArea(white.data(), side.cx, side.cy, &one, 1, 1);
    EXPECT_EQ(one, 0xFFFFFFu) << side.cx << "x" << side.cy;
  }
}

}  // namespace
