/*
 * Finds the orientation entry of a TIFF structure and overwrites its value where it lies.
 * SetExifOrientation checks and skips the six-byte prefix, then hands the rest to
 * SetTiffOrientation. Nothing is written before the entry has passed each test, so a false answer
 * leaves the bytes as they were.
 */
#include "formats/exif_edit.h"

#include <cstring>

#include "formats/byte_reader.h"

namespace formats {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeSignedLong = 9;

// Writes the low size bytes of value: 6 in four bytes is 00 00 00 06 big-endian, 06 00 00 00
// little-endian.
void Put(std::uint8_t* at, std::uint32_t value, unsigned size, bool bigEndian) noexcept {
  for (unsigned i = 0; i < size; ++i) {
    const unsigned shift = 8 * (bigEndian ? size - 1 - i : i);
    at[i] = static_cast<std::uint8_t>(value >> shift);
  }
}

}  // namespace

bool SetTiffOrientation(std::uint8_t* tiff, std::size_t size, Orientation o) noexcept {
  const ByteView view{tiff, size};
  OrderedView t{view, false};
  if (size < 8) return false;
  if (tiff[0] == 'M' && tiff[1] == 'M') t.bigEndian = true;
  else if (tiff[0] != 'I' || tiff[1] != 'I') return false;
  if (t.U16(2) != 42) return false;
  const std::uint64_t directory = t.U32(4);
  if (!view.Has(directory, 2)) return false;
  const std::uint32_t count = t.U16(directory);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = directory + 2 + std::uint64_t{i} * 12;
    // In a directory cut short, an orientation entry before the cut is still found.
    if (!view.Has(entry, 12)) return false;
    if (t.U16(entry) != kOrientationTag) continue;
    // The first orientation entry decides: an unusable one ends the search, and no later duplicate
    // is tried.
    if (t.U32(entry + 4) != 1) return false;
    const std::uint16_t type = t.U16(entry + 2);
    // One item sits in the entry itself, left-aligned.
    std::uint8_t* value = tiff + entry + 8;
    // A SHORT fills two of the four value bytes; the other two stay untouched.
    if (type == kTypeShort) Put(value, static_cast<std::uint32_t>(o), 2, t.bigEndian);
    else if (type == kTypeLong || type == kTypeSignedLong) Put(value, static_cast<std::uint32_t>(o), 4, t.bigEndian);
    else return false;
    return true;
  }
  return false;
}

bool SetExifOrientation(std::uint8_t* app1, std::size_t size, Orientation o) noexcept {
  if (size < 6 || std::memcmp(app1, "Exif\0\0", 6) != 0) return false;
  return SetTiffOrientation(app1 + 6, size - 6, o);
}

}  // namespace formats
