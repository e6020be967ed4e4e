/*
 * Integer arithmetic on bitmap depths, masks and sizes, where 0 from a size function marks input
 * out of range or empty.
 */
#include "formats/dib_geometry.h"

namespace formats {

bool IsDibBitCount(std::uint32_t bitCount) noexcept {
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

namespace {

bool IsContiguous(std::uint32_t mask) {
  // Isolates the lowest set bit; adding it to an unbroken run carries clear past the run. 0x7E0 +
  // 0x20 = 0x800 shares no bit with 0x7E0, while 5 + 1 = 6 still shares bit 2 with 5.
  const std::uint32_t lowest = mask & (~mask + 1);
  return ((mask + lowest) & mask) == 0;
}

}  // namespace

bool DibMasksFit(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t bitCount) noexcept {
  if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) return false;
  if (bitCount == 16 && ((red | green | blue) >> 16) != 0) return false;
  return IsContiguous(red) && IsContiguous(green) && IsContiguous(blue);
}

std::uint64_t DibStride(std::uint64_t width, std::uint32_t bitCount) noexcept {
  // These bounds hold the product below 2^48, so it cannot wrap.
  if (width >= (std::uint64_t{1} << 32) || bitCount >= (1u << 16)) return 0;
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, 3 words, 12 bytes.
  return (width * bitCount + 31) / 32 * 4;
}

std::uint32_t DefaultColourCount(std::uint32_t bitCount) noexcept {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

std::uint64_t DibImageBytes(std::uint64_t width, std::uint64_t rows, std::uint32_t bitCount) noexcept {
  // Each factor is tested before the product, so neither product can wrap.
  if (width == 0 || rows == 0 || width > kMaxDibPixels || rows > kMaxDibPixels) return 0;
  if (width * rows > kMaxDibPixels) return 0;
  return DibStride(width, bitCount) * rows;
}

}  // namespace formats
