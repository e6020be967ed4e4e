#include "reduce.h"

#include <vector>

namespace view {

void ReduceByArea(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Each source column and row belongs to exactly one destination one.
  std::vector<int> column(static_cast<size_t>(dw) + 1);
  for (int x = 0; x <= dw; ++x) column[x] = static_cast<int>(static_cast<long long>(x) * sw / dw);
  // 64-bit sums: a block of a large picture reduced to a few pixels holds
  // more than 2^24 source pixels.
  std::vector<std::uint64_t> sums(static_cast<size_t>(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * sh / dh);
    const int y1 = static_cast<int>(static_cast<long long>(y + 1) * sh / dh);
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* row = src + static_cast<size_t>(sy) * sw;
      for (int x = 0; x < dw; ++x) {
        std::uint64_t* s = &sums[static_cast<size_t>(x) * 3];
        for (int sx = column[x]; sx < column[x + 1]; ++sx) {
          const std::uint32_t p = row[sx];
          s[0] += p & 0xFF;
          s[1] += (p >> 8) & 0xFF;
          s[2] += (p >> 16) & 0xFF;
        }
      }
    }
    std::uint32_t* out = dst + static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; ++x) {
      const std::uint64_t n = static_cast<std::uint64_t>(column[x + 1] - column[x]) * static_cast<std::uint64_t>(y1 - y0);
      const std::uint64_t* s = &sums[static_cast<size_t>(x) * 3];
      const auto mean = [n](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + n / 2) / n); };
      out[x] = mean(s[0]) | (mean(s[1]) << 8) | (mean(s[2]) << 16);
    }
  }
}

}  // namespace view
