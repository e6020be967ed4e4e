// Smooth reduction of 32-bit pixels: every destination pixel is the mean
// of the block of source pixels that falls on it. GDI's HALFTONE does
// this on Windows but not everywhere, and the picture must look the same.
#pragma once

#include <cstdint>

namespace view {

// Rows are top-down and tightly packed; dw <= sw and dh <= sh.
void ReduceByArea(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh);

}  // namespace view
