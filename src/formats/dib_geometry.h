// Sizes of device-independent bitmaps, shared by the bitmap and icon readers.
#pragma once

#include <cstdint>

namespace formats {

// The largest picture we let GDI allocate: 2^28 pixels (16384 x 16384). A
// file claiming more is treated as an impossible size (Invalid), not left to
// fail as out-of-memory half-way through. At 32 bits per pixel, and with the
// row padding of the smaller depths, that is at most 1 GiB of pixel rows for
// every depth IsDibBitCount accepts.
constexpr std::uint64_t kMaxDibPixels = std::uint64_t{1} << 28;

// The pixel depths GDI builds a DIB from.
bool IsDibBitCount(std::uint32_t bitCount) noexcept;

// Bytes in one row of pixels, padded to a multiple of 4. Exact for every
// width below 2^32 and bit count below 2^16.
std::uint64_t DibStride(std::uint64_t width, std::uint32_t bitCount) noexcept;

// Bit-field masks GDI can take apart: contiguous, not overlapping, and
// within 16 bits for a 16-bit bitmap. A zero mask passes (a channel left
// out); a caller that must not have one tests for it.
bool DibMasksFit(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t bitCount) noexcept;

// Colour entries implied by the depth when the header gives none.
std::uint32_t DefaultColourCount(std::uint32_t bitCount) noexcept;

// The bytes of width x rows pixels at this depth, or 0 when either is 0 or
// the pixel count is above kMaxDibPixels.
std::uint64_t DibImageBytes(std::uint64_t width, std::uint64_t rows, std::uint32_t bitCount) noexcept;

}  // namespace formats
