/*
 * Takes the input as an icon file, reads its header, directory and entries, and checks that the
 * answers agree. A refused directory must also give no choice of entry. For an accepted one the
 * usable entries are counted again and compared with the directory's own count, then the chooser
 * is asked for several sizes and depths.
 */
#include <cstddef>
#include <cstdint>

#include "formats/ico_reader.h"
#include "fuzz_check.h"

using fuzz::Require;
using fuzz::Touch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::IconHeader header = formats::ReadIconHeader(file);
  Require((header.status == formats::Status::Ok) == (size >= 6 && (header.type == 0 || header.type == 1)));

  const formats::IconDirectory directory = formats::ReadIconDirectory(file);
  if (directory.status != formats::Status::Ok) {
    Require(formats::ChooseIconEntry(directory, 32, 32, 32) == -1);
    return 0;
  }
  Require(directory.usableCount > 0 && directory.usableCount <= directory.count);
  unsigned usable = 0;
  // Runs one index past the last entry: a usable answer there would be counted too and upset the
  // comparison with usableCount.
  for (std::size_t i = 0; i <= directory.count; ++i) {
    const formats::IconEntry entry = formats::ReadIconEntry(directory, i);
    if (!entry.inFile) {
      Require(!entry.usable && entry.image.size == 0);
      continue;
    }
    volatile unsigned sink = Touch(file, entry.image);
    (void)sink;
    Require(entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256);
    if (entry.usable) ++usable;
  }
  Require(usable == directory.usableCount);

  const std::uint32_t sizes[] = {16, 32, 0xFFFFFFFF};
  const std::uint32_t depths[] = {8, 32};
  for (std::uint32_t side : sizes) {
    for (std::uint32_t bits : depths) {
      const int chosen = formats::ChooseIconEntry(directory, side, side, bits);
      Require(chosen >= 0 && chosen < directory.count);
      Require(formats::ReadIconEntry(directory, static_cast<std::size_t>(chosen)).usable);
    }
  }
  return 0;
}
