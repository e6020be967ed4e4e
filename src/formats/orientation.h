// Turning and mirroring decoded pixels the way an orientation tag says,
// over plain rows of bytes, so that it builds and is tested natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/exif_reader.h"

namespace formats {

// Whether the picture as shown is as wide as the stored one is high.
constexpr bool SwapsAxes(Orientation o) noexcept { return o >= kTransposed && o <= kRotated270; }

// The orientation that shows the stored picture as `first` does and then
// turns or mirrors what that shows as `then` does.
Orientation Compose(Orientation first, Orientation then) noexcept;
// The orientation that undoes o.
Orientation InverseOf(Orientation o) noexcept;

// A rectangle of pixels, its right and bottom edges outside it.
struct PixelRect {
  std::int64_t left, top, right, bottom;
};
// Where the pixels of rect, of a picture width by height as stored, lie
// in the picture as o shows it.
PixelRect OrientRect(Orientation o, const PixelRect& rect, std::int64_t width, std::int64_t height) noexcept;

struct PixelRows {
  std::uint8_t* data;
  std::size_t stride;  // bytes from one row to the next
  std::uint32_t width, height;
};

// Writes the stored picture, as shown, into shown: its width and height
// are those of stored, swapped when SwapsAxes(o). Pixels are pixelBytes
// bytes each; the two must not overlap.
void OrientPixels(const PixelRows& stored, const PixelRows& shown, unsigned pixelBytes, Orientation o) noexcept;

}  // namespace formats
