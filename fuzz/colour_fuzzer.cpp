// The colour path with a profile from the input: as a picture's profile
// for each layout, as the display's, and the readers that find profiles
// in PNG and TIFF files. A transform that is made must convert.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/colour_chunks.h"
#include "formats/colour_profile.h"
#include "fuzz_check.h"

using fuzz::Require;
using formats::ColourLayout;
using formats::ColourTransform;

// The first byte picks the use of the rest: a picture's profile for one
// of the layouts, or the display's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const formats::ByteView input{data + 1, size - 1};
  std::uint8_t pixels[4 * 16];
  for (std::size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  std::uint8_t out[4 * 16];
  const unsigned use = data[0] % 7;
  if (use == 6) {
    if (const auto t = ColourTransform::Make({}, input, ColourLayout::Bgr24)) t->Convert(pixels, 48, out, 48, 16, 1);
  } else {
    const auto in = static_cast<ColourLayout>(use);
    if (const auto t = ColourTransform::Make(input, {}, in)) {
      Require(t->Input() == in);
      t->Convert(pixels, sizeof pixels, out, sizeof out, 16 / 4, 1);
    }
  }
  (void)formats::ReadPngColour(input);
  const std::vector<std::uint8_t> tiff = formats::TiffIccProfile(input);
  Require(tiff.size() <= input.size);
  return 0;
}
