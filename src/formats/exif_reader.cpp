#include "formats/exif_reader.h"

#include <initializer_list>

namespace formats {

namespace {

// Tags of the first directory.
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kMakeTag = 0x010F;
constexpr std::uint16_t kModelTag = 0x0110;
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
// Tags of the Exif directory. 0x8827 was ISOSpeedRatings and is now
// PhotographicSensitivity: the same SHORT in the same place.
constexpr std::uint16_t kExposureTimeTag = 0x829A;
constexpr std::uint16_t kFNumberTag = 0x829D;
constexpr std::uint16_t kIsoTag = 0x8827;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kFocalLengthTag = 0x920A;

constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::uint16_t kTypeSignedLong = 9;
constexpr std::uint16_t kTypeIfd = 13;

constexpr std::uint64_t kEntrySize = 12;

Orientation Checked(std::uint32_t value) noexcept {
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : kAsStored;
}

bool StartsWith(ByteView view, std::size_t at, const char* text, std::size_t length) noexcept {
  if (!view.Has(at, length)) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (view.data[at + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

std::uint64_t TypeSize(std::uint16_t type) noexcept {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;    // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                    // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;          // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

// One directory entry and where its value lies.
struct Entry {
  std::uint16_t tag = 0, type = 0;
  std::uint32_t count = 0;
  std::uint64_t value = 0;  // offset of the value in the TIFF bytes
  bool whole = false;       // the whole value lies inside them
};

Entry ReadEntry(const OrderedView& t, std::uint64_t at) noexcept {
  Entry e;
  e.tag = t.U16(at);
  e.type = t.U16(at + 2);
  e.count = t.U32(at + 4);
  // 64-bit: no count can overflow it. A value of four bytes or fewer sits
  // in the entry itself, left-aligned; a longer one where the entry points.
  const std::uint64_t size = TypeSize(e.type) * e.count;
  e.value = size <= 4 ? at + 8 : t.U32(at + 8);
  e.whole = size > 0 && t.bytes.Has(e.value, size);
  return e;
}

// The first value of a SHORT or LONG entry; 0 for any other.
std::uint32_t Whole(const OrderedView& t, const Entry& e) noexcept {
  if (!e.whole) return 0;
  if (e.type == kTypeShort) return t.U16(e.value);
  if (e.type == kTypeLong) return t.U32(e.value);
  return 0;
}

ExifRational Rational(const OrderedView& t, const Entry& e) noexcept {
  if (!e.whole || e.type != kTypeRational) return {};
  return {t.U32(e.value), t.U32(e.value + 4)};
}

void CopyText(const OrderedView& t, const Entry& e, char (&out)[kExifTextSize]) noexcept {
  if (!e.whole || e.type != kTypeAscii) return;
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < e.count && n + 1 < kExifTextSize; ++i) {
    const std::uint8_t c = t.bytes.U8(e.value + i);
    if (c == 0) break;
    out[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = 0;
}

constexpr std::uint32_t kDateLength = 19;  // "YYYY:MM:DD HH:MM:SS"

int DaysIn(int year, int month) noexcept {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Each field in range, the day one its month has, the second up to a leap
// second's 60.
ExifDateTime DateTime(const OrderedView& t, const Entry& e) noexcept {
  if (!e.whole || e.type != kTypeAscii || e.count < kDateLength) return {};
  // d: a digit; '-' and 'T' stand for what some writers put instead.
  const char* pattern = "dddd:dd:dd dd:dd:dd";
  int fields[6] = {};
  int field = 0;
  for (std::size_t i = 0; i < kDateLength; ++i) {
    const std::uint8_t c = t.bytes.U8(e.value + i);
    if (pattern[i] != 'd') {
      const bool other = (pattern[i] == ':' && i < 10 && c == '-') || (pattern[i] == ' ' && c == 'T');
      if (c != static_cast<std::uint8_t>(pattern[i]) && !other) return {};
      ++field;
      continue;
    }
    if (c < '0' || c > '9') return {};
    fields[field] = fields[field] * 10 + (c - '0');
  }
  ExifDateTime d{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month) || d.hour > 23 ||
      d.minute > 59 || d.second > 60)
    return {};
  return d;
}

// Calls take(entry) for each entry of the directory at `at` that lies
// inside the bytes; a count that runs past the end is a cut directory:
// what is there counts. Answers the end of the first range it lacked, 0
// when the directory was all there.
template <class Take>
std::uint64_t EachEntry(const OrderedView& t, std::uint64_t at, Take take) noexcept {
  if (!t.bytes.Has(at, 2)) return at + 2;
  const std::uint32_t count = t.U16(at);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = at + 2 + std::uint64_t{i} * kEntrySize;
    if (!t.bytes.Has(entry, kEntrySize)) return entry + kEntrySize;
    take(ReadEntry(t, entry));
  }
  return 0;
}

// Answers where the way to the date went past the bytes, as TiffExifOfStart.
std::uint64_t ReadExifDirectory(const OrderedView& t, std::uint64_t at, ExifFacts& facts) noexcept {
  // The first entry of a tag decides, as it does for the orientation.
  bool exposure = false, fNumber = false, iso = false, taken = false, focal = false;
  std::uint64_t takenNeeds = 0;
  const std::uint64_t cut = EachEntry(t, at, [&](const Entry& e) {
    if (e.tag == kExposureTimeTag && !exposure) {
      exposure = true;
      facts.exposure = Rational(t, e);
    } else if (e.tag == kFNumberTag && !fNumber) {
      fNumber = true;
      facts.fNumber = Rational(t, e);
    } else if (e.tag == kIsoTag && !iso) {
      iso = true;
      facts.iso = Whole(t, e);
    } else if (e.tag == kDateTimeOriginalTag && !taken) {
      taken = true;
      facts.taken = DateTime(t, e);
      // So long a text always stands where the entry points.
      if (!e.whole && e.type == kTypeAscii && e.count >= kDateLength) takenNeeds = e.value + e.count;
    } else if (e.tag == kFocalLengthTag && !focal) {
      focal = true;
      facts.focalLength = Rational(t, e);
    }
  });
  return taken ? takenNeeds : cut;
}

// The start of a file of fileSize bytes, and where a range of it lies.
struct Head {
  ByteView bytes;
  std::uint64_t fileSize;
  enum Lies { kInHead, kPastHead, kPastFile };
  Lies Where(std::uint64_t offset, std::uint64_t count) const noexcept {
    if (bytes.Has(offset, count)) return kInHead;
    if (offset <= fileSize && count <= fileSize - offset) return kPastHead;
    return kPastFile;
  }
  // A block that lies inside the file, as far as the head holds it.
  ExifBlock Block(std::uint64_t offset, std::uint64_t size) const noexcept {
    std::uint64_t atHand = offset < bytes.size ? bytes.size - offset : 0;
    if (atHand > size) atHand = size;
    ExifBlock block;
    if (atHand > 0) block.tiff = bytes.Slice({offset, atHand});
    block.size = size;
    return block;
  }
};

ExifBlock PastHead() noexcept {
  ExifBlock block;
  block.pastHead = true;
  return block;
}

// The first APP1 block that starts with "Exif\0\0", looked for among the
// markers before the first scan.
ExifBlock JpegBlock(const Head& head) noexcept {
  const ByteView& file = head.bytes;
  if (file.U8(0) != 0xFF || file.U8(1) != 0xD8) return {};
  std::uint64_t at = 2;
  for (;;) {
    if (const Head::Lies lies = head.Where(at, 4); lies != Head::kInHead)
      return lies == Head::kPastHead ? PastHead() : ExifBlock{};
    if (file.U8(at) != 0xFF) return {};
    const std::uint8_t marker = file.U8(at + 1);
    // Fill bytes before a marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The first scan, or the end: no more headers.
    if (marker == 0xDA || marker == 0xD9) return {};
    const std::uint32_t length = static_cast<std::uint32_t>(file.U8(at + 2)) << 8 | file.U8(at + 3);
    if (length < 2) return {};
    const std::uint64_t body = at + 4, bodySize = length - 2;
    // A block that runs past the end of the file is cut: ignored whole.
    if (head.Where(body, bodySize) == Head::kPastFile) return {};
    if (marker == 0xE1 && bodySize >= 6) {
      if (head.Where(body, 6) != Head::kInHead) return PastHead();
      if (StartsWith(file, body, "Exif\0\0", 6)) return head.Block(body + 6, bodySize - 6);
    }
    at = body + bodySize;
  }
}

ExifBlock PngBlock(const Head& head, bool afterPixels) noexcept {
  const ByteView& file = head.bytes;
  if (!StartsWith(file, 0, "\x89PNG\r\n\x1a\n", 8)) return {};
  std::uint64_t at = 8;
  for (;;) {
    if (const Head::Lies lies = head.Where(at, 8); lies != Head::kInHead)
      return lies == Head::kPastHead ? PastHead() : ExifBlock{};
    const std::uint64_t length = OrderedView{file, true}.U32(at);
    const std::uint64_t data = at + 8;
    if (head.Where(data, length) == Head::kPastFile) return {};
    if (StartsWith(file, at + 4, "eXIf", 4)) return head.Block(data, length);
    if (StartsWith(file, at + 4, "IEND", 4) || (!afterPixels && StartsWith(file, at + 4, "IDAT", 4))) return {};
    at = data + length + 4;  // and the chunk's CRC
  }
}

ExifBlock AnyBlock(const Head& head, bool afterPixels) noexcept {
  // Too little to tell the kind by.
  if (head.Where(0, 8) == Head::kPastHead) return PastHead();
  if (head.bytes.U8(0) == 0xFF && head.bytes.U8(1) == 0xD8) return JpegBlock(head);
  if (head.bytes.U8(0) == 0x89) return PngBlock(head, afterPixels);
  return head.Block(0, head.fileSize);
}

}  // namespace

std::uint64_t ExifDateTime::Key() const {
  if (!Known()) return 0;
  std::uint64_t key = static_cast<std::uint64_t>(year);
  for (int part : {month, day, hour, minute, second}) key = key * 100 + static_cast<std::uint64_t>(part);
  return key;
}

bool ExifFacts::AnyPhotoFact() const {
  return make[0] || model[0] || taken.Known() || exposure.Known() || fNumber.Known() || focalLength.Known() ||
         iso != 0;
}

ExifFacts TiffExifOfStart(ByteView tiff, std::uint64_t& takenNeeds) noexcept {
  ExifFacts facts;
  takenNeeds = 0;
  if (!tiff.Has(0, 8)) {
    takenNeeds = 8;
    return facts;
  }
  OrderedView t{tiff, false};
  if (StartsWith(tiff, 0, "MM", 2)) t.bigEndian = true;
  else if (!StartsWith(tiff, 0, "II", 2)) return facts;
  if (t.U16(2) != 42) return facts;
  bool orientation = false, make = false, model = false, exif = false;
  std::uint64_t exifAt = 0;
  const std::uint64_t cut = EachEntry(t, t.U32(4), [&](const Entry& e) {
    if (e.tag == kOrientationTag && !orientation) {
      orientation = true;
      if (e.count != 1 || !e.whole) return;
      if (e.type == kTypeShort) facts.orientation = Checked(t.U16(e.value));
      // Some cameras store it as a LONG or SLONG (a Panasonic DMC-GF1 does);
      // a negative SLONG is no value of the tag and falls out as stored.
      else if (e.type == kTypeLong || e.type == kTypeSignedLong) facts.orientation = Checked(t.U32(e.value));
    } else if (e.tag == kMakeTag && !make) {
      make = true;
      CopyText(t, e, facts.make);
    } else if (e.tag == kModelTag && !model) {
      model = true;
      CopyText(t, e, facts.model);
    } else if (e.tag == kExifDirectoryTag && !exif) {
      exif = true;
      if (e.count == 1 && e.whole && (e.type == kTypeLong || e.type == kTypeIfd)) exifAt = t.U32(e.value);
    }
  });
  // Offset 0 is the header, never a directory.
  if (exifAt != 0) takenNeeds = ReadExifDirectory(t, exifAt, facts);
  else if (!exif) takenNeeds = cut;
  return facts;
}

ExifFacts TiffExif(ByteView tiff) noexcept {
  std::uint64_t takenNeeds = 0;
  return TiffExifOfStart(tiff, takenNeeds);
}

// A whole file has no block past its head: each finds its block or none.
ExifFacts JpegExif(ByteView file) noexcept { return TiffExif(JpegBlock({file, file.size}).tiff); }
ExifFacts PngExif(ByteView file) noexcept { return TiffExif(PngBlock({file, file.size}, true).tiff); }
ExifFacts FileExif(ByteView file) noexcept { return TiffExif(AnyBlock({file, file.size}, true).tiff); }

ExifBlock FindExifBlock(ByteView head, std::uint64_t fileSize, bool afterPixels) noexcept {
  return AnyBlock({head, fileSize < head.size ? head.size : fileSize}, afterPixels);
}

Orientation TiffOrientation(ByteView tiff) noexcept { return TiffExif(tiff).orientation; }
Orientation JpegOrientation(ByteView file) noexcept { return JpegExif(file).orientation; }
Orientation PngOrientation(ByteView file) noexcept { return PngExif(file).orientation; }

}  // namespace formats
