#include <cstddef>
#include <cstdint>

#include "formats/metafile_reader.h"
#include "fuzz_check.h"

using fuzz::Require;
using fuzz::Touch;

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
    if (info.kind == formats::MetafileKind::Enhanced) {
      Require(info.bits.offset == 0 && info.bits.size >= formats::kEnhancedHeaderSize);
    } else {
      Require(info.kind == formats::MetafileKind::Placeable);
      Require(info.bits.offset == formats::kPlaceableHeaderSize && info.bits.offset + info.bits.size == size);
      Require(info.unitsPerInch != 0);
    }
  }
  return 0;
}
