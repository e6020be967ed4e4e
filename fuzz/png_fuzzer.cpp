/*
 * Feeds arbitrary bytes to ReadPng, checks that an accepted result keeps within its limits and the
 * input's length, and, where an end chunk was found, reads again with bytes appended.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/png_reader.h"
#include "fuzz_check.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::PngInfo info = formats::ReadPng({data, size});
  Require((info.status == formats::Status::Ok) == (info.fault == formats::PngFault::None));
  if (info.status != formats::Status::Ok) return 0;
  Require(info.width >= 1 && info.width <= 0x7FFFFFFF && info.height >= 1 && info.height <= 0x7FFFFFFF);
  // The signature, then whole chunks of 12 bytes and more.
  Require(info.chunkCount >= 1 && 8 + std::uint64_t{12} * info.chunkCount <= size);
  // Nothing after the end chunk is looked at.
  if (info.hasEnd) {
    std::vector<std::uint8_t> longer(data, data + size);
    // A chunk cut short, a length of 9 and half a type: reading on past the end chunk would run
    // into it.
    longer.insert(longer.end(), {0, 0, 0, 9, 'I', 'D'});
    const formats::PngInfo again = formats::ReadPng({longer.data(), longer.size()});
    Require(again.status == formats::Status::Ok && again.chunkCount == info.chunkCount);
  }
  return 0;
}
