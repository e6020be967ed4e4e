/*
 * Turns untrusted offsets into bounded reads: the fixed-size reads, Slice and OrderedView::Read
 * all ask Has before touching data, and ByteReader keeps its position within the view by comparing
 * with Remaining first.
 */
#include "formats/byte_reader.h"

namespace formats {

bool ByteView::Has(std::uint64_t offset, std::uint64_t count) const noexcept {
  // Subtracts rather than adds, as offset + count could wrap. With size 10 and offset 4, a count
  // of 2^64 - 1 is compared with 6 and fails.
  return offset <= size && count <= size - offset;
}

std::uint8_t ByteView::U8(std::size_t offset) const noexcept {
  return Has(offset, 1) ? data[offset] : 0;
}

std::uint16_t ByteView::U16(std::size_t offset) const noexcept {
  if (!Has(offset, 2)) return 0;
  return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t ByteView::U32(std::size_t offset) const noexcept {
  if (!Has(offset, 4)) return 0;
  return static_cast<std::uint32_t>(data[offset]) |
         static_cast<std::uint32_t>(data[offset + 1]) << 8 |
         static_cast<std::uint32_t>(data[offset + 2]) << 16 |
         static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

// Two's complement by arithmetic, not by a cast of an out-of-range value.
std::int16_t ByteView::I16(std::size_t offset) const noexcept {
  const std::int32_t value = U16(offset);
  return static_cast<std::int16_t>(value >= 0x8000 ? value - 0x10000 : value);
}

std::int32_t ByteView::I32(std::size_t offset) const noexcept {
  // 0xFFFFFFFF is 4294967295, less 4294967296 gives -1.
  const std::int64_t value = U32(offset);
  return static_cast<std::int32_t>(value >= 0x80000000LL ? value - 0x100000000LL : value);
}

ByteView ByteView::Slice(ByteRange range) const noexcept {
  if (!Has(range.offset, range.size)) return {};
  return {data + range.offset, range.size};
}

bool ByteReader::Take(std::uint64_t count, ByteRange& range) noexcept {
  // On failure neither the position nor range changes.
  if (count > Remaining()) return false;
  range = {position_, count};
  position_ += range.size;
  return true;
}

ByteRange ByteReader::TakeAtMost(std::uint64_t count) noexcept {
  const std::size_t taken = count < Remaining() ? count : Remaining();
  const ByteRange range{position_, taken};
  position_ += taken;
  return range;
}

std::uint64_t OrderedView::Read(std::uint64_t at, unsigned size) const noexcept {
  if (size > 8 || !bytes.Has(at, size)) return 0;
  std::uint64_t value = 0;
  // Goes from the most significant byte down: little-endian 34 12 (hex) is read last byte first,
  // giving 0x12, then 0x1234.
  for (unsigned i = 0; i < size; ++i) value = value << 8 | bytes.data[at + (bigEndian ? i : size - 1 - i)];
  return value;
}

}  // namespace formats
