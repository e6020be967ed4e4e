// The bitmap file (.bmp) reader: file header, info header, colour table and
// the span of the pixel rows, checked so that a DIB can be built from them
// without overflow. GDI does the decoding.
//
// Building the DIB from a BmpInfo that is Ok and not empty:
//  - header: a 40-byte BITMAPINFOHEADER from width, height, bitCount and
//    compression (biClrUsed = paletteCount, biSizeImage = 0 for uncompressed
//    rows, pixels.size for RLE); for bit fields the three masks follow it;
//  - colour table: the first paletteCount entries of colourTable, each
//    colourEntrySize bytes (blue, green, red[, reserved]);
//  - rows, uncompressed or bit fields: a zero-filled buffer of imageBytes,
//    with min(pixels.size, imageBytes) bytes copied from pixels (a file cut
//    short inside its rows is accepted, the rest stays black);
//  - rows, RLE4 or RLE8: pixels as they are.
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

enum BmpCompression : std::uint32_t {
  kBmpRgb = 0,
  kBmpRle8 = 1,
  kBmpRle4 = 2,
  kBmpBitFields = 3,
};

enum class BmpFault {
  None,
  ShortFileHeader,   // ReadError: fewer than 14 bytes
  NotBitmap,         // Invalid: does not start with "BM"
  ShortInfoHeader,   // ReadError: the file ends inside the info header
  BadHeaderSize,     // Invalid: neither 12 nor at least 40
  BadPlanes,         // Invalid: planes is not 1
  ShortMasks,        // ReadError: the file ends inside the bit-field masks
  ShortColourTable,  // ReadError: the file ends inside the colour table
  BadBitCount,       // Invalid: not 1, 4, 8, 16, 24 or 32
  BadCompression,    // Invalid: unknown, or not matching the bit count or row order
  BadMasks,          // Invalid: bit fields overlap, have gaps or exceed the depth
  BadDimensions,     // Invalid: width not above 0, or height 0
  TooLarge,          // Invalid: more than kMaxDibPixels pixels
};

struct BmpInfo {
  Status status = Status::Ok;
  BmpFault fault = BmpFault::None;
  bool empty = false;        // the 0-byte file: a 0 x 0 bitmap, nothing else is set
  bool coreHeader = false;   // 12-byte header, 16-bit sizes, 3-byte colour entries

  ByteRange infoHeader;      // the whole info header as stored
  ByteRange masks;           // the masks stored after a 40-byte header, if any
  ByteRange colourTable;     // colourCount entries as stored
  ByteRange pixels;          // what the file holds of the pixel rows

  std::int32_t width = 0;
  std::int32_t height = 0;   // negative: rows stored top-down
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t imageSize = 0;        // as declared; 0 when not given
  std::uint32_t colourCount = 0;      // entries in colourTable
  std::uint32_t colourEntrySize = 0;  // 3 (core header) or 4
  std::uint32_t paletteCount = 0;     // entries GDI needs: at most 2^bitCount, none above 8 bits
  std::uint32_t redMask = 0;          // bit fields only
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;

  std::uint64_t stride = 0;      // bytes per decoded row, a multiple of 4
  std::uint64_t imageBytes = 0;  // stride x |height|, at most 1 GiB
};

// Reads a whole bitmap file. Never throws and never reads outside file.
// The order of the steps decides the status when a file has several faults:
// file header, info header, masks, colour table (these give ReadError when cut
// short), then the checks that make the DIB safe (Invalid).
BmpInfo ReadBmp(ByteView file) noexcept;

}  // namespace formats
