// Ink to light for four-component rows the system's decoders hand over
// unconverted (a CMYK TIFF under Wine): the same naive conversion as the
// CMYK JPEG path, ink 0 being none, so the two kinds show one ink alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

// The sample layouts of a CMYK row: 8 or 16 bits a sample (16-bit samples
// little-endian), with or without a fifth sample of alpha.
struct CmykLayout {
  unsigned bytesPerSample;  // 1 or 2
  bool alpha;
};

// width pixels of cmyk to 32-bit BGRA; without alpha the result is opaque.
void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, std::size_t width, CmykLayout layout);

}  // namespace formats
