#include <cstddef>
#include <cstdint>

#include "formats/metafile_reader.h"
#include "fuzz_check.h"
#include "metafile_model.h"

using fuzz::Require;
using fuzz::Touch;

namespace {

// An accepted enhanced metafile, walked again the plain way: records of at
// least 8 bytes, multiples of 4, tiling the bits exactly, the header record
// whole, as many as declared, the end-of-file record last.
void RequireEnhancedFraming(formats::ByteView bits) {
  std::size_t offset = 0;
  std::uint32_t count = 0, lastType = 0;
  while (offset != bits.size) {
    Require(bits.Has(offset, 8));
    const std::uint32_t size = bits.U32(offset + 4);
    Require(size >= 8 && size % 4 == 0 && bits.Has(offset, size));
    Require(count != 0 || size >= 88);
    lastType = bits.U32(offset);
    ++count;
    offset += size;
  }
  Require(lastType == 14 && count == bits.U32(52));
}

// An accepted Windows metafile: a 9-word header whose size lies in the bits,
// then records of at least 3 words inside them up to an end record.
void RequireWindowsFraming(formats::ByteView bits) {
  Require(bits.Has(0, 18) && bits.U16(2) == 9 && bits.Has(0, std::uint64_t{bits.U32(6)} * 2));
  std::size_t offset = 18;
  for (;;) {
    Require(bits.Has(offset, 6));
    const std::uint64_t words = bits.U32(offset);
    Require(words >= 3 && bits.Has(offset, words * 2));
    if (bits.U16(offset + 4) == 0) return;
    offset += static_cast<std::size_t>(words * 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const std::int32_t resolutions[] = {96, 120, 0, -5, 0x7FFFFFFF};
  for (std::int32_t pixelsPerInch : resolutions) {
    const formats::MetafileInfo info = formats::ReadMetafile(file, pixelsPerInch);
    volatile unsigned sink = Touch(file, info.bits);
    (void)sink;
    Require((info.status == formats::Status::Ok) == (info.fault == formats::MetafileFault::None));
    if (info.status != formats::Status::Ok) continue;
    Require(info.width >= 0 && info.height >= 0);
    const formats::ByteView bits = file.Slice(info.bits);
    if (info.kind == formats::MetafileKind::Enhanced) {
      Require(info.bits.offset == 0 && info.bits.size >= formats::kEnhancedHeaderSize);
      RequireEnhancedFraming(bits);
      fuzz::MetafileModel model;
      model.PlayEnhanced(bits);
      sink = model.Sum();
    } else {
      Require(info.kind == formats::MetafileKind::Placeable);
      Require(info.bits.offset == formats::kPlaceableHeaderSize && info.bits.offset + info.bits.size == size);
      Require(info.unitsPerInch != 0);
      RequireWindowsFraming(bits);
      Require(info.objectSlots >= bits.U16(10));
      fuzz::MetafileModel model;
      model.PlayWindows(bits, info.objectSlots);
      sink = model.Sum();
    }
  }
  return 0;
}
