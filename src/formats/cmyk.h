// Ink to light for four-component rows the system's decoders hand over
// unconverted (a CMYK TIFF under Wine): the same naive conversion as the
// CMYK JPEG path, ink 0 being none, so the two kinds show one ink alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

// The sample layouts of a CMYK row: 8 or 16 bits a sample (16-bit samples
// little-endian, or big-endian where a decoder hands them over so), with
// or without a fifth sample of alpha.
struct CmykLayout {
  unsigned bytesPerSample;  // 1 or 2
  bool alpha;
  bool bigEndian = false;
};

// width pixels of cmyk to 32-bit BGRA; without alpha the result is opaque.
// 16-bit samples give the light of the whole samples, rounded once.
void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, std::size_t width, CmykLayout layout);

// A TIFF of one CMYK pixel of 16-bit samples 0x0102, 0x0304, 0x0506 and
// 0x0708, big-endian: what a decoder makes of it tells how it hands over
// the samples of such files.
const std::uint8_t* BigEndianCmyk16Probe(std::size_t& size) noexcept;

}  // namespace formats
