/*
 * Feeds arbitrary bytes to ReadTiff and, for input it accepts, checks the directory's offset and
 * size against the header and the entry count.
 */
#include <cstddef>
#include <cstdint>

#include "formats/tiff_reader.h"
#include "fuzz_check.h"

using fuzz::Require;
using fuzz::Touch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::TiffInfo info = formats::ReadTiff(file);
  Require((info.status == formats::Status::Ok) == (info.fault == formats::TiffFault::None));
  if (info.status != formats::Status::Ok) return 0;
  // Volatile, so the compiler must keep the store of Touch's result.
  volatile unsigned sink = Touch(file, info.directory);
  (void)sink;
  Require(info.width > 0 && info.height > 0);
  // The directory starts after the header and holds its count and entries.
  Require(info.directory.offset >= (info.bigTiff ? 16u : 8u));
  const std::uint64_t countSize = info.bigTiff ? 8 : 2, entrySize = info.bigTiff ? 20 : 12;
  // Three entries make 2 + 3 * 12 = 38 bytes, or 8 + 3 * 20 = 68 in a BigTIFF.
  Require(info.directory.size == countSize + info.entryCount * entrySize);
  Require(info.bigTiff || info.entryCount <= 0xFFFF);
  return 0;
}
