#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/exif_reader.h"
#include "formats/orientation.h"
#include "fuzz_check.h"

using fuzz::Require;

namespace {

formats::Orientation Inverse(formats::Orientation o) {
  if (o == formats::kRotated90) return formats::kRotated270;
  if (o == formats::kRotated270) return formats::kRotated90;
  return o;
}

// A small picture whose size and pixel size come from the input, turned
// the way the input says and back: the same bytes, and nothing outside.
void TurnAndBack(const std::uint8_t* data, std::size_t size, formats::Orientation o) {
  if (size < 3) return;
  const std::uint32_t w = data[0] % 17, h = data[1] % 17;
  const unsigned pixelBytes = 1 + data[2] % 4;
  const std::size_t padding = data[2] / 4 % 4;
  const std::size_t storedStride = w * pixelBytes + padding;
  std::vector<std::uint8_t> stored(storedStride * h);
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = data[i % size];
  const bool swap = formats::SwapsAxes(o);
  const std::uint32_t sw = swap ? h : w, sh = swap ? w : h;
  const std::size_t shownStride = sw * pixelBytes;
  std::vector<std::uint8_t> shown(shownStride * sh), back(stored.size());
  formats::OrientPixels({stored.data(), storedStride, w, h}, {shown.data(), shownStride, sw, sh}, pixelBytes, o);
  formats::OrientPixels({shown.data(), shownStride, sw, sh}, {back.data(), storedStride, w, h}, pixelBytes,
                        Inverse(o));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w * pixelBytes; ++x)
      Require(back[y * storedStride + x] == stored[y * storedStride + x]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::Orientation found[] = {formats::JpegOrientation(file), formats::PngOrientation(file),
                                        formats::TiffOrientation(file)};
  for (formats::Orientation o : found) Require(o >= 1 && o <= 8);
  // The three containers cannot all claim the same bytes.
  Require(found[0] == formats::kAsStored || found[1] == formats::kAsStored);
  TurnAndBack(data, size, found[0] != formats::kAsStored ? found[0] : found[2]);
  return 0;
}
