#include "view/reduce.h"

#include <algorithm>
#include <vector>

namespace view {

namespace {

// The common case, no block holding enough pixels to overflow 32-bit sums:
// exact (s + n/2) / n for s + n/2 < 2^32 by one multiplication: m is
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

// Plain (s + n/2) / n, for sums of 64 bits.
struct WideDivider {
  explicit WideDivider(std::uint64_t count) : n(count) {}
  std::uint32_t Mean(std::uint64_t s) const { return static_cast<std::uint32_t>((s + n / 2) / n); }
  std::uint64_t n;
};

// Each source column and row belongs to exactly one destination one.
std::vector<int> Edges(int source, int destination) {
  std::vector<int> edges(static_cast<size_t>(destination) + 1);
  for (int i = 0; i <= destination; ++i)
    edges[static_cast<size_t>(i)] = static_cast<int>(static_cast<long long>(i) * source / destination);
  return edges;
}

// Sums of Sum's width, each block's mean by a Divide made for its pixel count.
template <typename Sum, typename Divide>
void Reduce(const std::uint32_t* src, int sw, std::uint32_t* dst, int dw, int dh, const std::vector<int>& column,
            const std::vector<int>& row) {
  std::vector<Sum> sums(static_cast<size_t>(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    const int y0 = row[static_cast<size_t>(y)], y1 = row[static_cast<size_t>(y) + 1];
    std::fill(sums.begin(), sums.end(), Sum{0});
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* line = src + static_cast<size_t>(sy) * static_cast<size_t>(sw);
      Sum* s = sums.data();
      for (int x = 0; x < dw; ++x, s += 3) {
        Sum b = 0, g = 0, r = 0;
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
    const Sum* s = sums.data();
    // Block widths take at most two values: one divider for each.
    const int rows = y1 - y0, narrow = sw / dw;
    const Divide narrowBlock(static_cast<Sum>(narrow) * static_cast<Sum>(rows));
    const Divide wideBlock(static_cast<Sum>(narrow + 1) * static_cast<Sum>(rows));
    for (int x = 0; x < dw; ++x, s += 3) {
      const int width = column[static_cast<size_t>(x) + 1] - column[static_cast<size_t>(x)];
      const Divide& divide = width == narrow ? narrowBlock : wideBlock;
      out[x] = divide.Mean(s[0]) | (divide.Mean(s[1]) << 8) | (divide.Mean(s[2]) << 16);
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
  if (widest * tallest * 256 < (std::uint64_t{1} << 32))
    Reduce<std::uint32_t, Divider>(src, sw, dst, dw, dh, column, row);
  else
    Reduce<std::uint64_t, WideDivider>(src, sw, dst, dw, dh, column, row);
}

}  // namespace view
