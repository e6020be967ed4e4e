#include "formats/date_taken.h"

namespace formats {

namespace {

constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
constexpr std::size_t kDateLength = 19;  // "YYYY:MM:DD HH:MM:SS"

// The bytes at hand of a structure that, whole, is `whole` bytes long.
struct Part {
  ByteView bytes;
  std::uint64_t whole;
  // Found: the range is at hand; NeedMore: it is in the structure but past
  // the bytes at hand; None: it is not in the structure at all.
  Taken Has(std::uint64_t offset, std::uint64_t count) const noexcept {
    if (bytes.Has(offset, count)) return Taken::Found;
    if (offset <= whole && count <= whole - offset) return Taken::NeedMore;
    return Taken::None;
  }
};

// What is at hand of `size` bytes at `offset` of the part.
Part SubPart(const Part& part, std::uint64_t offset, std::uint64_t size) noexcept {
  std::uint64_t whole = size;
  if (offset > part.whole) whole = 0;
  else if (whole > part.whole - offset) whole = part.whole - offset;
  std::uint64_t atHand = 0;
  if (offset < part.bytes.size) atHand = part.bytes.size - offset;
  if (atHand > whole) atHand = whole;
  return {part.bytes.Slice({offset < part.bytes.size ? offset : 0, atHand}), whole};
}

bool StartsWith(ByteView view, std::uint64_t at, const char* text, std::size_t length) noexcept {
  if (!view.Has(at, length)) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (view.data[at + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

bool Digits(const std::uint8_t* text, std::size_t n, int& value) noexcept {
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int DaysIn(int year, int month) noexcept {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY:MM:DD HH:MM:SS"; some writers put "-" between the date's parts.
bool ParseDate(const std::uint8_t* s, TakenAt& at) noexcept {
  const auto sep = [s](std::size_t i, char a, char b) { return s[i] == a || s[i] == b; };
  if (!sep(4, ':', '-') || !sep(7, ':', '-') || !sep(10, ' ', 'T') || s[13] != ':' || s[16] != ':') return false;
  TakenAt t;
  if (!Digits(s, 4, t.year) || !Digits(s + 5, 2, t.month) || !Digits(s + 8, 2, t.day) ||
      !Digits(s + 11, 2, t.hour) || !Digits(s + 14, 2, t.minute) || !Digits(s + 17, 2, t.second))
    return false;
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysIn(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return false;
  at = t;
  return true;
}

// The value of the first entry with the tag in the directory at `dir`, as
// the entry's offset field; None when there is no such entry.
Taken FindEntry(const Part& tiff, const OrderedView& t, std::uint64_t dir, std::uint16_t tag,
                std::uint64_t& entry) noexcept {
  if (const Taken has = tiff.Has(dir, 2); has != Taken::Found) return has;
  const std::uint32_t count = t.U16(dir);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = dir + 2 + std::uint64_t{i} * 12;
    if (const Taken has = tiff.Has(at, 12); has != Taken::Found) return has;
    if (t.U16(at) != tag) continue;
    entry = at;
    return Taken::Found;
  }
  return Taken::None;
}

Taken TiffDateTaken(const Part& tiff, TakenAt& at) noexcept {
  if (const Taken has = tiff.Has(0, 8); has != Taken::Found) return has;
  OrderedView t{tiff.bytes, false};
  if (StartsWith(tiff.bytes, 0, "MM", 2)) t.bigEndian = true;
  else if (!StartsWith(tiff.bytes, 0, "II", 2)) return Taken::None;
  if (t.U16(2) != 42) return Taken::None;
  std::uint64_t entry = 0;
  if (const Taken has = FindEntry(tiff, t, t.U32(4), kExifDirectoryTag, entry); has != Taken::Found) return has;
  const std::uint16_t pointerType = t.U16(entry + 2);
  if ((pointerType != kTypeLong && pointerType != kTypeIfd) || t.U32(entry + 4) != 1) return Taken::None;
  if (const Taken has = FindEntry(tiff, t, t.U32(entry + 8), kDateTimeOriginalTag, entry); has != Taken::Found)
    return has;
  // Nineteen characters and the closing zero, which some writers leave out;
  // so long a value always stands elsewhere, at the offset the entry gives.
  if (t.U16(entry + 2) != kTypeAscii || t.U32(entry + 4) < kDateLength) return Taken::None;
  const std::uint64_t text = t.U32(entry + 8);
  if (const Taken has = tiff.Has(text, kDateLength); has != Taken::Found) return has;
  return ParseDate(tiff.bytes.data + text, at) ? Taken::Found : Taken::None;
}

Taken JpegDateTaken(const Part& file, TakenAt& at) noexcept {
  std::uint64_t pos = 2;
  for (;;) {
    if (const Taken has = file.Has(pos, 4); has != Taken::Found) return has;
    if (file.bytes.U8(pos) != 0xFF) return Taken::None;
    const std::uint8_t marker = file.bytes.U8(pos + 1);
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    // The first scan, or the end: no more headers.
    if (marker == 0xDA || marker == 0xD9) return Taken::None;
    const std::uint32_t length = static_cast<std::uint32_t>(file.bytes.U8(pos + 2)) << 8 |
                                 file.bytes.U8(pos + 3);
    if (length < 2) return Taken::None;
    const std::uint64_t body = pos + 4, bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6) {
      if (const Taken has = file.Has(body, 6); has != Taken::Found) return has;
      if (StartsWith(file.bytes, body, "Exif\0\0", 6)) return TiffDateTaken(SubPart(file, body + 6, bodySize - 6), at);
    }
    pos = body + bodySize;
  }
}

Taken PngDateTaken(const Part& file, TakenAt& at) noexcept {
  std::uint64_t chunk = 8;
  for (;;) {
    if (const Taken has = file.Has(chunk, 8); has != Taken::Found) return has;
    const std::uint64_t length = OrderedView{file.bytes, true}.U32(chunk);
    const std::uint64_t data = chunk + 8;
    if (StartsWith(file.bytes, chunk + 4, "eXIf", 4)) return TiffDateTaken(SubPart(file, data, length), at);
    // The pixels, or the end. A block after the pixels would cost reading
    // past them, for every picture that has none.
    if (StartsWith(file.bytes, chunk + 4, "IDAT", 4) || StartsWith(file.bytes, chunk + 4, "IEND", 4))
      return Taken::None;
    chunk = data + length + 4;  // and the chunk's CRC
  }
}

}  // namespace

Taken DateTaken(ByteView head, std::uint64_t fileSize, TakenAt& at) noexcept {
  if (fileSize < head.size) fileSize = head.size;
  const Part file{head, fileSize};
  // Too little to tell the kind by.
  if (file.Has(0, 8) == Taken::NeedMore) return Taken::NeedMore;
  if (head.U8(0) == 0xFF && head.U8(1) == 0xD8) return JpegDateTaken(file, at);
  if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n", 8)) return PngDateTaken(file, at);
  if (StartsWith(head, 0, "II", 2) || StartsWith(head, 0, "MM", 2)) return TiffDateTaken(file, at);
  return Taken::None;
}

}  // namespace formats
