// JPEG files made by libjpeg's own compressor, and the damage and false
// headers the tests put into them. Plain C++, so the native runs and the
// fuzzers' seeds use them too.
#pragma once

#include <cstdint>
#include <vector>

namespace jpegtest {

enum class Coding { Baseline, Progressive, Arithmetic };

struct JpegShape {
  int width = 64;
  int height = 48;
  // 1 grey, 3 colour (YCbCr unless rgbCoded), 4 CMYK (YCCK when ycck).
  int components = 3;
  Coding coding = Coding::Baseline;
  bool rgbCoded = false;
  bool ycck = false;
  bool adobeMarker = true;
  int quality = 90;
  // A solid colour (RGB, or CMYK inks for four components) instead of
  // the default pattern of gradients and stripes.
  bool solid = false;
  std::uint8_t colour[4] = {0, 0, 0, 0};
};

std::vector<std::uint8_t> MakeJpeg(const JpegShape& shape);

// The file with its frame header claiming another size; nothing else
// changes, so the scan data is far too short for the claim.
std::vector<std::uint8_t> ClaimSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height);

// A single-scan file with a second scan header in the middle of its scan
// data: libjpeg decodes every row, then fails on the stray header.
std::vector<std::uint8_t> StrayScanHeader(std::vector<std::uint8_t> jpeg);

// A progressive file whose second scan asks for coefficients past 63:
// libjpeg fails while it reads the scans, before any row comes out.
std::vector<std::uint8_t> BadProgression(std::vector<std::uint8_t> jpeg);

}  // namespace jpegtest
