// Picture files made by the tests with Win32's types and GDI: bitmaps of
// every kind over one small colour pattern, icons (bitmap and PNG images),
// metafiles; and a memory canvas to draw them on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/handles.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// The test pattern: kWidth x kHeight pixels of eight pure colours, so every
// depth and every mask layout holds them exactly.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
COLORREF PatternColour(int x, int y);
int PatternIndex(int x, int y);
COLORREF PaletteColour(int index);

enum class BmpKind {
  Bits1, Bits4, Bits8, Rgb555, BitFields565, Bits24, Bits24TopDown, Bits32, BitFields32Swapped,
  Rle4, Rle8, Core8, Core24, V5Header24,
};
// The pattern (Bits1: colours 0 and 1 only) as a bitmap file of that kind.
Bytes Bitmap(BmpKind kind);
// A 24-bit bottom-up bitmap filled with one colour.
Bytes SolidBitmap(int width, int height, COLORREF colour);

// An icon file of square images, each solid in its colour, of the given
// sizes (32-bit with alpha, stored as bitmaps, or as PNG).
struct IconImage {
  int size;
  COLORREF colour;
  bool png = false;
};
Bytes Icon(const std::vector<IconImage>& images);
Bytes Png(int width, int height, COLORREF left, COLORREF right);

// An enhanced metafile recorded against the screen, width x height pixels,
// whose left half is filled with colour.
Bytes EnhancedMetafile(int width, int height, COLORREF colour);
// A Windows metafile body of units x units/2 logical units, left half filled.
Bytes WindowsMetafileBody(int units, COLORREF colour);
// The body GetWinMetaFileBits makes of EnhancedMetafile(units, units / 2,
// colour): the same picture in units x units/2, with the enhanced metafile
// carried along in comment records, as files saved by Windows programs are.
Bytes ConvertedMetafileBody(int units, COLORREF colour);
// The body behind a 22-byte placeable header (box 0,0,units,units/2).
Bytes Placeable(const Bytes& body, int units, std::uint16_t unitsPerInch, bool goodChecksum = true);

// A 32-bit top-down memory canvas, white at first.
class Canvas {
 public:
  Canvas(int width, int height);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC Dc() const { return dc_.Get(); }
  COLORREF Pixel(int x, int y) const;

 private:
  ui::UniqueDC dc_;
  ui::UniqueBitmap bitmap_;
  std::optional<ui::SelectObjectScope> select_;
  std::uint32_t* bits_ = nullptr;
  int width_;
};

}  // namespace fixtures
