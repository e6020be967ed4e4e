#include "formats/cmyk.h"

namespace formats {

namespace {

constexpr std::uint64_t kFull16 = 65535;

inline unsigned Sample16(const std::uint8_t* at, bool bigEndian) {
  return bigEndian ? unsigned{at[0]} << 8 | at[1] : unsigned{at[1]} << 8 | at[0];
}

}  // namespace

void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, std::size_t width, CmykLayout layout) {
  const unsigned channels = layout.alpha ? 5 : 4;
  if (layout.bytesPerSample == 2) {
    for (std::size_t x = 0; x < width; ++x, cmyk += 2 * channels, bgra += 4) {
      const std::uint64_t k = kFull16 - Sample16(cmyk + 6, layout.bigEndian);
      for (unsigned i = 0; i < 3; ++i) {
        const std::uint64_t ink = kFull16 - Sample16(cmyk + 2 * i, layout.bigEndian);
        // 255 * ink * k / 65535², rounded; no exact half can arise (the divisor is odd).
        bgra[2 - i] = static_cast<std::uint8_t>((ink * k * 255 + kFull16 * kFull16 / 2) / (kFull16 * kFull16));
      }
      bgra[3] = layout.alpha ? static_cast<std::uint8_t>((Sample16(cmyk + 8, layout.bigEndian) * 255u + 32767u) / 65535u)
                             : 255;
    }
    return;
  }
  for (std::size_t x = 0; x < width; ++x, cmyk += channels, bgra += 4) {
    const unsigned k = 255u - cmyk[3];
    for (unsigned i = 0; i < 3; ++i) {
      const unsigned ink = 255u - cmyk[i];
      bgra[2 - i] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    bgra[3] = layout.alpha ? cmyk[4] : 255;
  }
}

const std::uint8_t* BigEndianCmyk16Probe(std::size_t& size) noexcept {
  // Header; the strip at 8; the bits per sample at 16; the directory at 24
  // of 10 entries (width, height, bits, compression, photometric, strip
  // offset, samples, rows per strip, strip bytes, planar); no next.
  static const std::uint8_t file[] = {
      'M', 'M', 0, 42, 0, 0, 0, 24,                              //
      1, 2, 3, 4, 5, 6, 7, 8,                                    // the pixel
      0, 16, 0, 16, 0, 16, 0, 16,                                // 16 bits each
      0, 10,                                                     //
      1, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,                        // width 1
      1, 1, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,                        // height 1
      1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 16,                       // bits at 16
      1, 3, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,                        // uncompressed
      1, 6, 0, 3, 0, 0, 0, 1, 0, 5, 0, 0,                        // separated (CMYK)
      1, 17, 0, 4, 0, 0, 0, 1, 0, 0, 0, 8,                       // the strip at 8
      1, 21, 0, 3, 0, 0, 0, 1, 0, 4, 0, 0,                       // 4 samples
      1, 22, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1,                       // 1 row a strip
      1, 23, 0, 4, 0, 0, 0, 1, 0, 0, 0, 8,                       // 8 bytes
      1, 28, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,                       // interleaved
      0, 0, 0, 0};
  size = sizeof(file);
  return file;
}

}  // namespace formats
