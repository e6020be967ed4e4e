#include "view/reduce.h"

#include <algorithm>
#include <vector>

namespace view {

namespace {

// Exact (s + n/2) / n for s + n/2 < 2^32 by one multiplication: m is
// 2^64 / n rounded down plus one, whose error stays below the distance of
// any fraction of n from the next whole number.
struct Divider {
  explicit Divider(std::uint32_t n)
      : half(n / 2), m(n == 1 ? 0 : (~std::uint64_t{0} / n) + 1), one(n == 1) {}
  std::uint32_t Mean(std::uint32_t s) const {
    if (one) return s;
    const auto product = static_cast<unsigned __int128>(std::uint64_t{s} + half) * m;
    return static_cast<std::uint32_t>(product >> 64);
  }
  std::uint32_t half;
  std::uint64_t m;
  bool one;
};

template <typename Sum>
std::uint32_t MeanOf(Sum sum, std::uint64_t n) {
  return static_cast<std::uint32_t>((sum + n / 2) / n);
}

// Each source column and row belongs to exactly one destination one.
std::vector<int> Edges(int source, int destination) {
  std::vector<int> edges(static_cast<size_t>(destination) + 1);
  for (int i = 0; i <= destination; ++i)
    edges[static_cast<size_t>(i)] = static_cast<int>(static_cast<long long>(i) * source / destination);
  return edges;
}

// The common case: no block holds enough pixels to overflow 32-bit sums.
void Reduce32(const std::uint32_t* src, int sw, std::uint32_t* dst, int dw, int dh, const std::vector<int>& column,
              const std::vector<int>& row) {
  std::vector<std::uint32_t> sums(static_cast<size_t>(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    const int y0 = row[static_cast<size_t>(y)], y1 = row[static_cast<size_t>(y) + 1];
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* line = src + static_cast<size_t>(sy) * static_cast<size_t>(sw);
      std::uint32_t* s = sums.data();
      for (int x = 0; x < dw; ++x, s += 3) {
        std::uint32_t b = 0, g = 0, r = 0;
        for (int sx = column[static_cast<size_t>(x)], end = column[static_cast<size_t>(x) + 1]; sx < end; ++sx) {
          const std::uint32_t p = line[sx];
          b += p & 0xFF;
          g += (p >> 8) & 0xFF;
          r += (p >> 16) & 0xFF;
        }
        s[0] += b;
        s[1] += g;
        s[2] += r;
      }
    }
    std::uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dw);
    const std::uint32_t* s = sums.data();
    // Block widths take at most two values: one divider for each.
    const int rows = y1 - y0, narrow = sw / dw;
    const Divider narrowBlock(static_cast<std::uint32_t>(narrow * rows));
    const Divider wideBlock(static_cast<std::uint32_t>((narrow + 1) * rows));
    for (int x = 0; x < dw; ++x, s += 3) {
      const int width = column[static_cast<size_t>(x) + 1] - column[static_cast<size_t>(x)];
      const Divider& divide = width == narrow ? narrowBlock : wideBlock;
      out[x] = divide.Mean(s[0]) | (divide.Mean(s[1]) << 8) | (divide.Mean(s[2]) << 16);
    }
  }
}

// Blocks of more than 2^24 / 255 pixels: a large picture reduced to a few.
void Reduce64(const std::uint32_t* src, int sw, std::uint32_t* dst, int dw, int dh, const std::vector<int>& column,
              const std::vector<int>& row) {
  std::vector<std::uint64_t> sums(static_cast<size_t>(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    const int y0 = row[static_cast<size_t>(y)], y1 = row[static_cast<size_t>(y) + 1];
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* line = src + static_cast<size_t>(sy) * static_cast<size_t>(sw);
      for (int x = 0; x < dw; ++x) {
        std::uint64_t* s = &sums[static_cast<size_t>(x) * 3];
        for (int sx = column[static_cast<size_t>(x)]; sx < column[static_cast<size_t>(x) + 1]; ++sx) {
          const std::uint32_t p = line[sx];
          s[0] += p & 0xFF;
          s[1] += (p >> 8) & 0xFF;
          s[2] += (p >> 16) & 0xFF;
        }
      }
    }
    std::uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dw);
    for (int x = 0; x < dw; ++x) {
      const std::uint64_t n = static_cast<std::uint64_t>(column[static_cast<size_t>(x) + 1] - column[static_cast<size_t>(x)]) *
                              static_cast<std::uint64_t>(y1 - y0);
      const std::uint64_t* s = &sums[static_cast<size_t>(x) * 3];
      out[x] = MeanOf(s[0], n) | (MeanOf(s[1], n) << 8) | (MeanOf(s[2], n) << 16);
    }
  }
}

}  // namespace

void ReduceByArea(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw > sw || dh > sh) return;
  const std::vector<int> column = Edges(sw, dw), row = Edges(sh, dh);
  // The widest and tallest blocks bound every block's pixel count.
  const std::uint64_t widest = (static_cast<std::uint64_t>(sw) + static_cast<std::uint64_t>(dw) - 1) / static_cast<std::uint64_t>(dw);
  const std::uint64_t tallest = (static_cast<std::uint64_t>(sh) + static_cast<std::uint64_t>(dh) - 1) / static_cast<std::uint64_t>(dh);
  // Sums of 255s plus half the count stay below 2^32.
  if (widest * tallest * 256 < (std::uint64_t{1} << 32)) Reduce32(src, sw, dst, dw, dh, column, row);
  else Reduce64(src, sw, dst, dw, dh, column, row);
}

}  // namespace view
