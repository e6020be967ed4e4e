#include "formats/cmyk.h"

namespace formats {

namespace {

// A 16-bit sample's upper byte, as the 8-bit path would have stored it.
inline unsigned Sample(const std::uint8_t* at, unsigned bytesPerSample) {
  return bytesPerSample == 2 ? at[1] : at[0];
}

}  // namespace

void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, std::size_t width, CmykLayout layout) {
  const unsigned b = layout.bytesPerSample, step = b * (layout.alpha ? 5 : 4);
  for (std::size_t x = 0; x < width; ++x, cmyk += step, bgra += 4) {
    const unsigned k = 255u - Sample(cmyk + 3 * b, b);
    for (unsigned i = 0; i < 3; ++i) {
      const unsigned ink = 255u - Sample(cmyk + i * b, b);
      bgra[2 - i] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    bgra[3] = layout.alpha ? static_cast<std::uint8_t>(Sample(cmyk + 4 * b, b)) : 255;
  }
}

}  // namespace formats
