// Bounded little-endian access to a file held in memory.
//
// Every reader in this folder works on a ByteView of the whole file and
// answers with ByteRanges (offset and length into that view), so a result
// never holds a pointer of its own and cannot outlive or overrun the bytes.
// Nothing here throws or allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

// What a reader makes of a file. The graphic kinds turn ReadError into
// EReadError "Stream read error" (a structure that must be read whole is cut
// short) and Invalid into their own EInvalidGraphic message.
enum class Status { Ok, ReadError, Invalid };

// A reader's result that stops here: what it read so far, with the status
// and the fault that ended it.
template <class Info, class Fault>
Info Fail(Info info, Status status, Fault fault) {
  info.status = status;
  info.fault = fault;
  return info;
}

struct ByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct ByteView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  // True when [offset, offset + count) lies inside the view; safe for any
  // 64-bit values.
  bool Has(std::uint64_t offset, std::uint64_t count) const noexcept;

  // Fixed-offset reads. A read that does not fit gives 0, so a slip in a
  // reader shows as a wrong value, never as a read outside the file; the
  // readers test Has() before they rely on a value.
  std::uint8_t U8(std::size_t offset) const noexcept;
  std::uint16_t U16(std::size_t offset) const noexcept;
  std::uint32_t U32(std::size_t offset) const noexcept;
  std::int16_t I16(std::size_t offset) const noexcept;
  std::int32_t I32(std::size_t offset) const noexcept;

  // The bytes of a range of this view; empty when the range does not fit.
  ByteView Slice(ByteRange range) const noexcept;
};

// Reads in the byte order a file names (TIFF's "II" or "MM"; PNG is
// big-endian throughout). A read that does not fit gives 0.
struct OrderedView {
  ByteView bytes;
  bool bigEndian = false;

  // An unsigned value of size bytes, 1 to 8.
  std::uint64_t Read(std::uint64_t at, unsigned size) const noexcept;
  std::uint16_t U16(std::uint64_t at) const noexcept { return static_cast<std::uint16_t>(Read(at, 2)); }
  std::uint32_t U32(std::uint64_t at) const noexcept { return static_cast<std::uint32_t>(Read(at, 4)); }
};

// Takes consecutive pieces off the front of a view.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes) noexcept : bytes_(bytes) {}

  std::size_t Position() const noexcept { return position_; }
  std::size_t Remaining() const noexcept { return bytes_.size - position_; }

  // Takes exactly count bytes; when fewer remain, takes nothing and fails.
  bool Take(std::uint64_t count, ByteRange& range) noexcept;
  // Takes count bytes, or all that remain when fewer do.
  ByteRange TakeAtMost(std::uint64_t count) noexcept;

 private:
  ByteView bytes_;
  std::size_t position_ = 0;
};

}  // namespace formats
