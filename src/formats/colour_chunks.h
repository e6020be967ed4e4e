// Where PNG and TIFF files say what their colours mean, read from the
// bytes for when the system's decoder does not tell: PNG's sRGB, gAMA,
// cHRM and iCCP chunks, TIFF's ICC profile tag (34675).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/colour_profile.h"

namespace formats {

// Only chunks before the first IDAT count, as for a PNG decoder.
struct PngColour {
  bool srgb = false;  // an sRGB chunk
  bool hasIccp = false;
  bool hasGamma = false;
  double gamma = 0;  // gAMA / 100000: the exponent that encoded the light
  bool hasChromaticities = false;
  Chromaticities chromaticities{};
};

// Never throws and never reads outside file; a chunk of the wrong length
// is passed over.
PngColour ReadPngColour(ByteView file) noexcept;

// The first directory's ICC profile, its bytes as stored; empty without
// one, or when it does not lie inside the file.
std::vector<std::uint8_t> TiffIccProfile(ByteView file);

}  // namespace formats
