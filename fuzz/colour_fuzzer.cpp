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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView input{data, size};
  std::uint8_t pixels[4 * 16];
  for (std::size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  for (ColourLayout in : {ColourLayout::Bgr24, ColourLayout::Bgra32, ColourLayout::Grey8, ColourLayout::Cmyk32,
                          ColourLayout::InvertedCmyk32}) {
    if (const auto t = ColourTransform::Make(input, {}, in)) {
      Require(t->Input() == in);
      std::uint8_t out[4 * 16];
      t->Convert(pixels, sizeof pixels, out, sizeof out, 16 / 4, 1);
    }
  }
  if (const auto t = ColourTransform::Make({}, input, ColourLayout::Bgr24)) {
    std::uint8_t out[3 * 16];
    t->Convert(pixels, 48, out, sizeof out, 16, 1);
  }
  (void)formats::IsSrgbProfile(input);
  (void)formats::ReadPngColour(input);
  const std::vector<std::uint8_t> tiff = formats::TiffIccProfile(input);
  Require(tiff.size() <= size);
  return 0;
}
