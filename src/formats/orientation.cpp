#include "formats/orientation.h"

#include <cstring>

namespace formats {

namespace {

// Where shown pixel (x, y) comes from: first + x * across + y * down,
// in bytes of the stored rows.
struct Walk {
  std::ptrdiff_t first, across, down;
};

Walk WalkFor(const PixelRows& stored, unsigned pixelBytes, Orientation o) noexcept {
  const std::ptrdiff_t p = pixelBytes, row = static_cast<std::ptrdiff_t>(stored.stride);
  const std::ptrdiff_t lastColumn = (static_cast<std::ptrdiff_t>(stored.width) - 1) * p;
  const std::ptrdiff_t lastRow = (static_cast<std::ptrdiff_t>(stored.height) - 1) * row;
  switch (o) {
    case kMirrored: return {lastColumn, -p, row};
    case kRotated180: return {lastColumn + lastRow, -p, -row};
    case kFlipped: return {lastRow, p, -row};
    case kTransposed: return {0, row, p};
    case kRotated90: return {lastRow, -row, p};
    case kTransversed: return {lastColumn + lastRow, -row, -p};
    case kRotated270: return {lastColumn, row, -p};
    default: return {0, p, row};
  }
}

// Square tiles keep both the rows read and the rows written in the cache
// when a quarter turn walks down the stored columns.
constexpr std::uint32_t kTile = 64;

template <unsigned N>
void Copy(const PixelRows& stored, const PixelRows& shown, const Walk& w) noexcept {
  for (std::uint32_t ty = 0; ty < shown.height; ty += kTile)
    for (std::uint32_t tx = 0; tx < shown.width; tx += kTile) {
      const std::uint32_t endY = shown.height - ty < kTile ? shown.height : ty + kTile;
      const std::uint32_t endX = shown.width - tx < kTile ? shown.width : tx + kTile;
      for (std::uint32_t y = ty; y < endY; ++y) {
        std::uint8_t* to = shown.data + y * shown.stride + std::size_t{tx} * N;
        // Offsets, not pointers: a pointer stepped past either end is undefined.
        std::ptrdiff_t from =
            w.first + static_cast<std::ptrdiff_t>(y) * w.down + static_cast<std::ptrdiff_t>(tx) * w.across;
        for (std::uint32_t x = tx; x < endX; ++x, to += N, from += w.across) std::memcpy(to, stored.data + from, N);
      }
    }
}

void CopyAnySize(const PixelRows& stored, const PixelRows& shown, const Walk& w, unsigned pixelBytes) noexcept {
  for (std::uint32_t y = 0; y < shown.height; ++y) {
    std::uint8_t* to = shown.data + y * shown.stride;
    std::ptrdiff_t from = w.first + static_cast<std::ptrdiff_t>(y) * w.down;
    for (std::uint32_t x = 0; x < shown.width; ++x, to += pixelBytes, from += w.across)
      std::memcpy(to, stored.data + from, pixelBytes);
  }
}

// Every orientation as a mirror (or none) followed by quarter turns
// clockwise: the eight of them form a group where composing is adding
// turns and xoring mirrors.
struct Steps {
  bool mirror;
  int quarters;
};

Steps StepsOf(Orientation o) noexcept {
  switch (o) {
    case kMirrored: return {true, 0};
    case kRotated180: return {false, 2};
    case kFlipped: return {true, 2};
    case kTransposed: return {true, 3};
    case kRotated90: return {false, 1};
    case kTransversed: return {true, 1};
    case kRotated270: return {false, 3};
    default: return {false, 0};
  }
}

Orientation OrientationOf(Steps s) noexcept {
  static constexpr Orientation plain[4] = {kAsStored, kRotated90, kRotated180, kRotated270};
  static constexpr Orientation mirrored[4] = {kMirrored, kTransversed, kFlipped, kTransposed};
  const int q = ((s.quarters % 4) + 4) % 4;
  return s.mirror ? mirrored[q] : plain[q];
}

}  // namespace

Orientation Compose(Orientation first, Orientation then) noexcept {
  const Steps a = StepsOf(first), b = StepsOf(then);
  // A mirror after turns runs them the other way: M R = R^-1 M.
  return OrientationOf({a.mirror != b.mirror, b.quarters + (b.mirror ? -a.quarters : a.quarters)});
}

Orientation InverseOf(Orientation o) noexcept {
  if (o == kRotated90) return kRotated270;
  if (o == kRotated270) return kRotated90;
  return OrientationOf(StepsOf(o));  // the others undo themselves
}

PixelRect OrientRect(Orientation o, const PixelRect& r, std::int64_t w, std::int64_t h) noexcept {
  switch (o) {
    case kMirrored: return {w - r.right, r.top, w - r.left, r.bottom};
    case kRotated180: return {w - r.right, h - r.bottom, w - r.left, h - r.top};
    case kFlipped: return {r.left, h - r.bottom, r.right, h - r.top};
    case kTransposed: return {r.top, r.left, r.bottom, r.right};
    case kRotated90: return {h - r.bottom, r.left, h - r.top, r.right};
    case kTransversed: return {h - r.bottom, w - r.right, h - r.top, w - r.left};
    case kRotated270: return {r.top, w - r.right, r.bottom, w - r.left};
    default: return r;
  }
}

void OrientPixels(const PixelRows& stored, const PixelRows& shown, unsigned pixelBytes, Orientation o) noexcept {
  if (stored.width == 0 || stored.height == 0 || pixelBytes == 0) return;
  const Walk w = WalkFor(stored, pixelBytes, o);
  // Rows that keep their order of pixels go across whole.
  if (w.across == static_cast<std::ptrdiff_t>(pixelBytes)) {
    for (std::uint32_t y = 0; y < shown.height; ++y)
      std::memcpy(shown.data + y * shown.stride, stored.data + w.first + static_cast<std::ptrdiff_t>(y) * w.down,
                  std::size_t{shown.width} * pixelBytes);
    return;
  }
  switch (pixelBytes) {
    case 1: return Copy<1>(stored, shown, w);
    case 3: return Copy<3>(stored, shown, w);
    case 4: return Copy<4>(stored, shown, w);
    default: return CopyAnySize(stored, shown, w, pixelBytes);
  }
}

}  // namespace formats
