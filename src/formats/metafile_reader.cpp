/*
 * Turns the bytes of a metafile into a MetafileInfo holding its kind, the byte range of its
 * records, its bounds and its size in pixels. Data that shows both enhanced marks takes the
 * enhanced path; everything else must pass as a placeable Windows metafile. Both paths first walk
 * the chain of record sizes, then hand the framed bytes to the check of record contents, and work
 * out the size last. The first failed test ends the reading with a status and a fault.
 */
#include "formats/metafile_reader.h"

#include <limits>

#include "formats/metafile_records.h"

namespace formats {
namespace {

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEnhancedHeaderFixedSize = 88;  // up to and with the reference millimetres
constexpr std::uint32_t kEnhancedRecordMinimum = 8;      // type and size
constexpr std::size_t kWindowsHeaderSize = 18;
// Counted in 16-bit words, so 9 is the same length as the 18 bytes above.
constexpr std::uint16_t kWindowsHeaderWords = 9;
constexpr std::uint64_t kWindowsRecordMinimumWords = 3;  // size and function
constexpr std::uint16_t kMetaEof = 0;

// Each of these takes a slot of the player's object table.
bool CreatesObject(std::uint16_t function) {
  switch (function) {
    case 0x00F7:  // META_CREATEPALETTE
    case 0x0142:  // META_DIBCREATEPATTERNBRUSH
    case 0x01F9:  // META_CREATEPATTERNBRUSH
    case 0x02FA:  // META_CREATEPENINDIRECT
    case 0x02FB:  // META_CREATEFONTINDIRECT
    case 0x02FC:  // META_CREATEBRUSHINDIRECT
    case 0x06FF:  // META_CREATEREGION
      return true;
    default:
      return false;
  }
}
constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::int32_t kDefaultPixelsPerInch = 96;

// The size test comes first because the reads at 0 and 40 need those bytes, and ReadEnhanced
// relies on it for its own fixed offsets.
bool IsEnhanced(ByteView file) {
  return file.size > kEnhancedHeaderSize && file.U32(0) == kEmrHeader && file.U32(40) == kEnhancedSignature;
}

// value x numerator / denominator rounded to nearest, halves up, for values
// that are not negative and a denominator above 0. False when the result
// does not fit an int32. The operands stay below 2^63 for every input a
// header can hold: value < 2^32 and numerator < 2^31, denominator < 2^38.
bool ScaleRounded(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator, std::int32_t& result) {
  // Adding half the denominator before the division does the rounding: 5 x 1 / 2 becomes (5 + 1) /
  // 2 = 3. On a false return, result keeps its old value.
  const std::uint64_t scaled = (value * numerator + denominator / 2) / denominator;
  if (scaled > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
  result = static_cast<std::int32_t>(scaled);
  return true;
}

// right - left and bottom - top without overflow; false for a negative extent.
bool Extent(const MetafileRect& rect, std::uint64_t& width, std::uint64_t& height) {
  // Widened before subtracting: the full int32 range gives 2^32 - 1, which a 32-bit difference
  // could not hold. An empty rectangle passes with extent 0.
  const std::int64_t w = std::int64_t{rect.right} - rect.left;
  const std::int64_t h = std::int64_t{rect.bottom} - rect.top;
  if (w < 0 || h < 0) return false;
  width = static_cast<std::uint64_t>(w);
  height = static_cast<std::uint64_t>(h);
  return true;
}

// The records of an enhanced metafile of totalSize bytes, totalSize inside
// the file. Each step takes at least 8 bytes, so the walk ends.
MetafileFault CheckEnhancedFraming(ByteView file, std::uint32_t totalSize) {
  std::size_t offset = 0;
  std::uint32_t count = 0;
  std::uint32_t lastType = 0;
  while (offset < totalSize) {
    // The loop condition keeps offset below totalSize, so this subtraction cannot wrap. The 8
    // bytes must be there before type and size are read.
    if (totalSize - offset < kEnhancedRecordMinimum) return MetafileFault::RecordOutside;
    const std::uint32_t type = file.U32(offset);
    const std::uint32_t size = file.U32(offset + 4);
    if (size < kEnhancedRecordMinimum) return MetafileFault::RecordTooSmall;
    if (size % 4 != 0) return MetafileFault::RecordMisaligned;
    // Compared with what is left, not as offset + size, which could wrap where size_t has 32 bits.
    if (size > totalSize - offset) return MetafileFault::RecordOutside;
    // Keeps the fields that ReadEnhanced takes from the first 88 bytes inside the header record,
    // not in a record after it.
    if (count == 0 && size < kEnhancedHeaderFixedSize) return MetafileFault::BadHeaderRecord;
    ++count;
    lastType = type;
    offset += size;
  }
  // Only the last record's type counts; an end record met earlier does not stop the walk. An
  // 88-byte header and a 20-byte end record make totalSize 108 and a count of 2, which the header
  // must repeat at offset 52.
  if (lastType != kEmrEof) return MetafileFault::NoEndRecord;
  if (count != file.U32(52)) return MetafileFault::WrongRecordCount;
  return MetafileFault::None;
}

// The Windows metafile of a placeable body. Bytes after the end record are
// allowed (players stop there) and handed on with the rest. Counts the
// records that create objects on the way.
MetafileFault CheckWindowsFraming(ByteView body, std::uint64_t& creations) {
  creations = 0;
  if (body.size < kWindowsHeaderSize || body.U16(2) != kWindowsHeaderWords) return MetafileFault::BadHeaderRecord;
  // The declared size, in words, may be smaller than the body but not larger. The walk below is
  // bounded by the body, not by this number.
  if (!body.Has(0, std::uint64_t{body.U32(6)} * 2)) return MetafileFault::DeclaredSizeOutside;
  std::size_t offset = kWindowsHeaderSize;
  while (offset < body.size) {
    if (!body.Has(offset, 6)) return MetafileFault::RecordOutside;
    // Held in 64 bits so that doubling cannot wrap: 0x80000000 words would come to 0 bytes in 32
    // bits and the walk would stand still.
    const std::uint64_t words = body.U32(offset);
    if (words < kWindowsRecordMinimumWords) return MetafileFault::RecordTooSmall;
    if (!body.Has(offset, words * 2)) return MetafileFault::RecordOutside;
    const std::uint16_t function = body.U16(offset + 4);
    // Tested after the size checks, so the end record too must lie whole inside the body.
    if (function == kMetaEof) return MetafileFault::None;
    if (CreatesObject(function)) ++creations;
    offset += words * 2;
  }
  return MetafileFault::NoEndRecord;
}

MetafileRect RectAt(ByteView file, std::size_t offset) {
  return {file.I32(offset), file.I32(offset + 4), file.I32(offset + 8), file.I32(offset + 12)};
}

MetafileInfo ReadEnhanced(ByteView file, MetafileInfo info) {
  info.kind = MetafileKind::Enhanced;
  const std::uint32_t totalSize = file.U32(48);
  if (totalSize < kEnhancedHeaderSize) return Fail(info, Status::Invalid, MetafileFault::EnhancedSizeBelowHeader);
  // The one failure here reported as ReadError: the header promises more bytes than the file has.
  if (!file.Has(0, totalSize)) return Fail(info, Status::ReadError, MetafileFault::EnhancedCutShort);
  info.bits = {0, totalSize};
  const MetafileFault framing = CheckEnhancedFraming(file, totalSize);
  if (framing != MetafileFault::None) return Fail(info, Status::Invalid, framing);
  // The slice stops at totalSize, so bytes after the declared end are not part of what is
  // examined.
  const MetafileFault contents = CheckEnhancedRecords(file.Slice(info.bits));
  if (contents != MetafileFault::None) return Fail(info, Status::Invalid, contents);

  info.frame = RectAt(file, 24);
  info.devicePixelsX = file.I32(72);
  info.devicePixelsY = file.I32(76);
  info.deviceMillimetresX = file.I32(80);
  info.deviceMillimetresY = file.I32(84);
  // Must precede the scaling: a zero millimetre value would divide by zero, and a negative one
  // would turn into a huge unsigned number.
  if (info.devicePixelsX <= 0 || info.devicePixelsY <= 0 || info.deviceMillimetresX <= 0 ||
      info.deviceMillimetresY <= 0) {
    return Fail(info, Status::Invalid, MetafileFault::BadReferenceDevice);
  }
  std::uint64_t width = 0, height = 0;
  if (!Extent(info.frame, width, height)) return Fail(info, Status::Invalid, MetafileFault::NegativeExtent);
  // The frame is in hundredths of a millimetre, hence the 100. A frame 2540 wide on a device of
  // 1920 pixels and 508 mm gives 2540 x 1920 / 50800 = 96 pixels.
  const bool fits =
      ScaleRounded(width, static_cast<std::uint64_t>(info.devicePixelsX),
                   std::uint64_t{100} * static_cast<std::uint64_t>(info.deviceMillimetresX), info.width) &&
      ScaleRounded(height, static_cast<std::uint64_t>(info.devicePixelsY),
                   std::uint64_t{100} * static_cast<std::uint64_t>(info.deviceMillimetresY), info.height);
  if (!fits) return Fail(info, Status::Invalid, MetafileFault::TooLarge);
  return info;
}

MetafileInfo ReadPlaceable(ByteView file, std::int32_t screenPixelsPerInch, MetafileInfo info) {
  if (!file.Has(0, kPlaceableHeaderSize) || file.U32(0) != kPlaceableKey) {
    return Fail(info, Status::Invalid, MetafileFault::NotPlaceable);
  }
  info.kind = MetafileKind::Placeable;
  std::uint16_t checksum = 0;
  // XOR of the first ten 16-bit words, the key included; the eleventh, at offset 20, must equal
  // it.
  for (std::size_t offset = 0; offset < 20; offset += 2) checksum ^= file.U16(offset);
  if (checksum != file.U16(20)) return Fail(info, Status::Invalid, MetafileFault::BadChecksum);

  info.bits = {kPlaceableHeaderSize, file.size - kPlaceableHeaderSize};
  const ByteView body = file.Slice(info.bits);
  std::uint64_t creations = 0;
  const MetafileFault framing = CheckWindowsFraming(body, creations);
  if (framing != MetafileFault::None) return Fail(info, Status::Invalid, framing);
  // The larger of the header's object count and the creations found: a header saying 2 with 5
  // creating records gives 5. Deletions are not subtracted, so the count covers even a file that
  // never frees a slot. It is capped to fit the 16-bit field.
  const std::uint64_t slots = creations > body.U16(10) ? creations : body.U16(10);
  info.objectSlots = static_cast<std::uint16_t>(slots < 0xFFFF ? slots : 0xFFFF);
  const MetafileFault contents = CheckWindowsRecords(body, info.objectSlots);
  if (contents != MetafileFault::None) return Fail(info, Status::Invalid, contents);
  info.box = {file.I16(6), file.I16(8), file.I16(10), file.I16(12)};
  // A stored 0 would be a zero denominator below, so 96 units per inch stands in.
  info.unitsPerInch = file.U16(14) != 0 ? file.U16(14) : kDefaultPixelsPerInch;
  std::uint64_t width = 0, height = 0;
  if (!Extent(info.box, width, height)) return Fail(info, Status::Invalid, MetafileFault::NegativeExtent);
  const std::uint64_t ppi =
      static_cast<std::uint64_t>(screenPixelsPerInch > 0 ? screenPixelsPerInch : kDefaultPixelsPerInch);
  // Units to inches to screen pixels: a box 2880 wide at 1440 units per inch on a 120 ppi screen
  // gives 240.
  const bool fits = ScaleRounded(width, ppi, info.unitsPerInch, info.width) &&
                    ScaleRounded(height, ppi, info.unitsPerInch, info.height);
  if (!fits) return Fail(info, Status::Invalid, MetafileFault::TooLarge);
  return info;
}

}  // namespace

MetafileInfo ReadMetafile(ByteView file, std::int32_t screenPixelsPerInch) noexcept {
  MetafileInfo info;
  // The screen resolution matters only to the placeable path; an enhanced file is sized by its own
  // reference device. Data of neither kind ends as NotPlaceable.
  if (IsEnhanced(file)) return ReadEnhanced(file, info);
  return ReadPlaceable(file, screenPixelsPerInch, info);
}

}  // namespace formats
