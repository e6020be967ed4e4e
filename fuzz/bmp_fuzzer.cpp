/*
 * Feeds arbitrary bytes to ReadBmp, reads the four ranges it reports, and aborts if an accepted
 * bitmap's sizes and offsets contradict each other.
 */
#include <cstddef>
#include <cstdint>

#include "formats/bmp_reader.h"
#include "formats/dib_geometry.h"
#include "fuzz_check.h"

using fuzz::Require;
using fuzz::Touch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::BmpInfo info = formats::ReadBmp(file);
  // Runs before the status is looked at, so even a refused file must report ranges inside the
  // input.
  volatile unsigned sink = Touch(file, info.infoHeader) + Touch(file, info.masks) + Touch(file, info.colourTable) +
                           Touch(file, info.pixels);
  (void)sink;
  Require((info.status == formats::Status::Ok) == (info.fault == formats::BmpFault::None));
  if (info.status != formats::Status::Ok || info.empty) return 0;

  // What the caller builds a DIB from must be consistent and bounded.
  Require(info.width > 0 && info.height != 0);
  // Widened before negating, because -2147483648 has no positive 32-bit counterpart.
  const std::uint64_t rows =
      static_cast<std::uint64_t>(info.height < 0 ? -std::int64_t{info.height} : std::int64_t{info.height});
  Require(std::uint64_t(info.width) * rows <= formats::kMaxDibPixels);
  // Three pixels at 24 bits need 72 bits, so a stride of 12 (96 bits) passes and 8 fails.
  Require(info.stride % 4 == 0 && info.stride * 8 >= std::uint64_t(info.width) * info.bitCount);
  Require(info.imageBytes == info.stride * rows && info.imageBytes <= (std::uint64_t{1} << 30));
  Require(formats::IsDibBitCount(info.bitCount));
  Require(info.colourTable.size == std::uint64_t{info.colourCount} * info.colourEntrySize);
  Require(info.paletteCount <= info.colourCount && info.paletteCount <= 256);
  Require(info.infoHeader.offset == 14);
  // A gap may precede the colour table, but none may follow it.
  Require(info.colourTable.offset >= info.infoHeader.offset + info.infoHeader.size + info.masks.size);
  Require(info.pixels.offset == info.colourTable.offset + info.colourTable.size);
  // Run-length coded bitmaps cannot be top-down.
  if (info.compression == formats::kBmpRle4 || info.compression == formats::kBmpRle8) Require(info.height > 0);
  return 0;
}
