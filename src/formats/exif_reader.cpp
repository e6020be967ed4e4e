#include "formats/exif_reader.h"

namespace formats {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeSignedLong = 9;

Orientation Checked(std::uint32_t value) noexcept {
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : kAsStored;
}

bool StartsWith(ByteView view, std::size_t at, const char* text, std::size_t length) noexcept {
  if (!view.Has(at, length)) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (view.data[at + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}


}  // namespace

Orientation TiffOrientation(ByteView tiff) noexcept {
  OrderedView t{tiff, false};
  if (StartsWith(tiff, 0, "MM", 2)) t.bigEndian = true;
  else if (!StartsWith(tiff, 0, "II", 2)) return kAsStored;
  if (t.U16(2) != 42) return kAsStored;
  const std::uint64_t directory = t.U32(4);
  if (!tiff.Has(directory, 2)) return kAsStored;
  const std::uint32_t count = t.U16(directory);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = directory + 2 + std::uint64_t{i} * 12;
    // A count that runs past the end is a cut directory: what is there counts.
    if (!tiff.Has(entry, 12)) return kAsStored;
    if (t.U16(entry) != kOrientationTag) continue;
    const std::uint16_t type = t.U16(entry + 2);
    if (t.U32(entry + 4) != 1) return kAsStored;
    // A value of one item sits in the entry itself, left-aligned.
    if (type == kTypeShort) return Checked(t.U16(entry + 8));
    // Some cameras store it as a LONG or SLONG (a Panasonic DMC-GF1 does);
    // a negative SLONG is no value of the tag and falls out as stored.
    if (type == kTypeLong || type == kTypeSignedLong) return Checked(t.U32(entry + 8));
    return kAsStored;
  }
  return kAsStored;
}

Orientation JpegOrientation(ByteView file) noexcept {
  if (file.U8(0) != 0xFF || file.U8(1) != 0xD8) return kAsStored;
  std::uint64_t at = 2;
  while (file.Has(at, 4)) {
    if (file.U8(at) != 0xFF) return kAsStored;
    const std::uint8_t marker = file.U8(at + 1);
    // Fill bytes before a marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The first scan, or the end: no more headers.
    if (marker == 0xDA || marker == 0xD9) return kAsStored;
    const std::uint32_t length = static_cast<std::uint32_t>(file.U8(at + 2)) << 8 | file.U8(at + 3);
    if (length < 2) return kAsStored;
    const std::uint64_t body = at + 4, bodySize = length - 2;
    // A block that runs past the end of the file is cut: ignored whole.
    if (!file.Has(body, bodySize)) return kAsStored;
    if (marker == 0xE1 && bodySize >= 6 && StartsWith(file, body, "Exif\0\0", 6))
      return TiffOrientation(
          file.Slice({body + 6, bodySize - 6}));
    at = body + bodySize;
  }
  return kAsStored;
}

Orientation PngOrientation(ByteView file) noexcept {
  if (!StartsWith(file, 0, "\x89PNG\r\n\x1a\n", 8)) return kAsStored;
  std::uint64_t at = 8;
  while (file.Has(at, 8)) {
    const std::uint64_t length = OrderedView{file, true}.U32(at);
    const std::uint64_t data = at + 8;
    if (!file.Has(data, length)) return kAsStored;
    if (StartsWith(file, at + 4, "eXIf", 4))
      return TiffOrientation(file.Slice({data, length}));
    if (StartsWith(file, at + 4, "IEND", 4)) return kAsStored;
    at = data + length + 4;  // and the chunk's CRC
  }
  return kAsStored;
}

}  // namespace formats
