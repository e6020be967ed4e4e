// Colour management over Little CMS 2: a picture's embedded ICC profile
// (none: sRGB) converted to the display's (none: sRGB), on 8-bit pixels.
// Plain C++ like the readers: it builds natively for the fuzzer too.
//
// Nothing here fails loudly. A profile that lcms2 refuses, that is cut
// short or lies about its sizes, or that describes another colour space
// than the picture's, gives no transform: the picture keeps its numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/byte_reader.h"

namespace formats {

// How the pixels of a picture lie in memory, as its decoder gives them.
enum class ColourLayout : std::uint8_t {
  Bgr24,           // a DIB's 24-bit rows
  Bgra32,          // a DIB's 32-bit rows, alpha not premultiplied and kept
  Grey8,           // one grey sample a pixel
  Cmyk32,          // inks, 0 none
  InvertedCmyk32,  // inks as Adobe's programs store them, 255 none
  GreyBgra32,      // a DIB's 32-bit rows of greys (blue, green, red alike), alpha kept
};

// One conversion from a source profile to a destination, the same for
// every thread that runs it.
class ColourTransform {
 public:
  // nullptr when no pixel is to change (source and destination both sRGB,
  // or no profile stands for sRGB well enough to tell), or when the
  // source profile is no usable profile of the layout's colour space. An
  // empty source or destination is sRGB; a destination lcms2 refuses, or
  // one that is not RGB, counts as sRGB too.
  static std::shared_ptr<const ColourTransform> Make(ByteView source, ByteView destination, ColourLayout in);

  ColourTransform(const ColourTransform&) = delete;
  ColourTransform& operator=(const ColourTransform&) = delete;
  ~ColourTransform();

  ColourLayout Input() const { return in_; }
  // Bytes a pixel of the output: 4 for 32-bit input, else 3 (BGR).
  unsigned OutputBytes() const {
    return in_ == ColourLayout::Bgra32 || in_ == ColourLayout::GreyBgra32 ? 4u : 3u;
  }

  // Converts height rows of width pixels; out may be in when the layouts
  // have the same size (BGR to BGR, BGRA to BGRA, grey BGRA to BGRA).
  // Large pictures are cut into strips converted on several threads at once.
  void Convert(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, std::size_t outStride,
               std::uint32_t width, std::uint32_t height) const;
  // The same on the calling thread alone, for callers that share out the rows themselves.
  void ConvertRows(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, std::size_t outStride,
                   std::uint32_t width, std::uint32_t height) const;

 private:
  struct MatrixShaper;
  struct GreyTable;
  ColourTransform(void* transform, ColourLayout in, std::unique_ptr<const MatrixShaper> fast,
                  std::unique_ptr<const GreyTable> grey);

  void* transform_;  // lcms2's cmsHTRANSFORM
  ColourLayout in_;
  // Between two matrix-shaper profiles, RGB pixels take a path of our own:
  // the same curves and matrix as lcms2's, without its per-pixel packing.
  std::unique_ptr<const MatrixShaper> fast_;
  // A grey sample has 256 values: each one's colour, looked up.
  std::unique_ptr<const GreyTable> grey_;
};

// Whether the bytes are a profile lcms2 takes that gives sRGB's colours:
// sRGB's primaries, white and curves, within what 8 bits can tell apart.
bool IsSrgbProfile(ByteView profile);

// PNG's description of its colours without an ICC profile: the white
// point and primaries as CIE xy (cHRM), and the file's gamma (gAMA, the
// exponent that encoded the light, e.g. 0.45455).
struct Chromaticities {
  double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};
constexpr Chromaticities kSrgbChromaticities{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

// An ICC profile of those primaries with a pure power curve of 1/gamma;
// empty when lcms2 will not make one (a degenerate triangle, a gamma out
// of range).
std::vector<std::uint8_t> ProfileFromChromaticities(const Chromaticities& c, double gamma);

}  // namespace formats
