/*
 * Walks a bitmap file front to back with one ByteReader, whose position after each piece is where
 * the next one starts. ReadHeaderFields copies the raw fields out of the info header, and CheckDib
 * later judges them and derives stride and imageBytes. A step that fails returns through Fail, so
 * the caller gets the fields read so far along with the fault.
 */
#include "formats/bmp_reader.h"

#include "formats/dib_geometry.h"

namespace formats {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// From this size on (BITMAPV2INFOHEADER and later) the masks are part of the header.
constexpr std::uint32_t kHeaderWithMasksSize = 52;
constexpr std::uint32_t kMaskBytes = 12;

// Returns the planes field, which is checked by the caller.
std::uint16_t ReadHeaderFields(ByteView header, BmpInfo& info) {
  // Sizes here are unsigned 16-bit, so height cannot be negative; compression and colourCount keep
  // their defaults, kBmpRgb and 0.
  if (header.size == kCoreHeaderSize) {
    info.coreHeader = true;
    info.width = header.U16(4);
    info.height = header.U16(6);
    info.bitCount = header.U16(10);
    info.colourEntrySize = 3;
    return header.U16(8);
  }
  info.width = header.I32(4);
  info.height = header.I32(8);
  info.bitCount = header.U16(14);
  info.compression = header.U32(16);
  info.imageSize = header.U32(20);
  info.colourCount = header.U32(32);
  info.colourEntrySize = 4;
  return header.U16(12);
}

void SetMasks(ByteView masks, BmpInfo& info) {
  info.redMask = masks.U32(0);
  info.greenMask = masks.U32(4);
  info.blueMask = masks.U32(8);
}

bool MasksAreSane(const BmpInfo& info) {
  return DibMasksFit(info.redMask, info.greenMask, info.blueMask, info.bitCount);
}

bool CompressionFits(const BmpInfo& info) {
  switch (info.compression) {
    case kBmpRgb: return true;
    // GDI decodes run-length rows bottom-up only.
    case kBmpRle8: return info.bitCount == 8 && info.height > 0;
    case kBmpRle4: return info.bitCount == 4 && info.height > 0;
    case kBmpBitFields: return info.bitCount == 16 || info.bitCount == 32;
    default: return false;
  }
}

// The checks that keep GDI and the caller's buffer arithmetic safe.
BmpFault CheckDib(BmpInfo& info, bool haveMasks) {
  if (!IsDibBitCount(info.bitCount)) return BmpFault::BadBitCount;
  // Width has to be above 0 before the unsigned cast below, which would turn -1 into a huge count.
  if (info.width <= 0 || info.height == 0) return BmpFault::BadDimensions;
  if (!CompressionFits(info)) return BmpFault::BadCompression;
  if (info.compression == kBmpBitFields && (!haveMasks || !MasksAreSane(info))) return BmpFault::BadMasks;
  // Widened first, because -2147483648 has no positive counterpart in 32 bits.
  const std::int64_t height = info.height;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  info.imageBytes = DibImageBytes(static_cast<std::uint64_t>(info.width), rows, info.bitCount);
  if (info.imageBytes == 0) return BmpFault::TooLarge;
  info.stride = DibStride(static_cast<std::uint64_t>(info.width), info.bitCount);
  return BmpFault::None;
}

}  // namespace

BmpInfo ReadBmp(ByteView file) noexcept {
  BmpInfo info;
  if (file.size == 0) {
    info.empty = true;
    return info;
  }

  ByteReader in(file);
  ByteRange fileHeader;
  if (!in.Take(kFileHeaderSize, fileHeader)) return Fail(info, Status::ReadError, BmpFault::ShortFileHeader);
  if (file.U8(0) != 'B' || file.U8(1) != 'M') return Fail(info, Status::Invalid, BmpFault::NotBitmap);

  // Peeks at the size field without moving the reader, since the Take below covers the whole
  // header, these four bytes included.
  if (!file.Has(kFileHeaderSize, 4)) return Fail(info, Status::ReadError, BmpFault::ShortInfoHeader);
  const std::uint32_t headerSize = file.U32(kFileHeaderSize);
  // Past this test a header holds every field ReadHeaderFields reads: up to byte 12 in the short
  // form, up to byte 36 in the long one.
  if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) {
    return Fail(info, Status::Invalid, BmpFault::BadHeaderSize);
  }
  if (!in.Take(headerSize, info.infoHeader)) return Fail(info, Status::ReadError, BmpFault::ShortInfoHeader);
  const ByteView header = file.Slice(info.infoHeader);
  if (ReadHeaderFields(header, info) != 1) return Fail(info, Status::Invalid, BmpFault::BadPlanes);

  bool haveMasks = false;
  if (info.compression == kBmpBitFields) {
    // A bit-field header of 41 to 51 bytes matches neither branch, so haveMasks stays false and
    // CheckDib refuses the file.
    if (headerSize == kInfoHeaderSize && (info.bitCount == 16 || info.bitCount == 32)) {
      if (!in.Take(kMaskBytes, info.masks)) return Fail(info, Status::ReadError, BmpFault::ShortMasks);
      SetMasks(file.Slice(info.masks), info);
      haveMasks = true;
    } else if (headerSize >= kHeaderWithMasksSize) {
      SetMasks(header.Slice({kInfoHeaderSize, kMaskBytes}), info);
      haveMasks = true;
    }
  }

  if (info.colourCount == 0) info.colourCount = DefaultColourCount(info.bitCount);
  // Multiplied in 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and pass as an
  // empty table.
  const std::uint64_t tableBytes = std::uint64_t{info.colourCount} * info.colourEntrySize;
  if (!in.Take(tableBytes, info.colourTable)) return Fail(info, Status::ReadError, BmpFault::ShortColourTable);

  const BmpFault fault = CheckDib(info, haveMasks);
  if (fault != BmpFault::None) return Fail(info, Status::Invalid, fault);
  if (info.bitCount <= 8) {
    // An 8-bit file declaring 300 colours gets a paletteCount of 256, while colourTable still
    // spans all 300 entries, so the pixels start after the last one.
    const std::uint32_t most = 1u << info.bitCount;
    info.paletteCount = info.colourCount < most ? info.colourCount : most;
  }

  info.pixels = in.TakeAtMost(info.imageSize != 0 ? info.imageSize : info.imageBytes);
  return info;
}

}  // namespace formats
