// Byte fixtures for the reader tests and the fuzzers' seeds: little-endian
// assembly and builders of small bitmap, icon and metafile files whose every
// field a test can set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "formats/byte_reader.h"

namespace formats {

inline void PrintTo(Status status, std::ostream* out) {
  static const char* const names[] = {"Ok", "ReadError", "Invalid"};
  *out << names[static_cast<int>(status)];
}

inline void PrintTo(ByteRange range, std::ostream* out) {
  *out << "{offset " << range.offset << ", size " << range.size << "}";
}

inline bool operator==(ByteRange a, ByteRange b) { return a.offset == b.offset && a.size == b.size; }

}  // namespace formats

namespace formats_test {

// A fixture's default fields with one change, for a row of a table.
template <class Fields>
Fields Changed(void (*change)(Fields&)) {
  Fields f;
  change(f);
  return f;
}

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  Bytes& U8(std::uint32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  Bytes& U16(std::uint32_t value) { return U8(value).U8(value >> 8); }
  Bytes& U32(std::uint32_t value) { return U16(value).U16(value >> 16); }
  Bytes& I16(std::int32_t value) { return U16(static_cast<std::uint32_t>(value)); }
  Bytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  Bytes& Text(const char* text) {
    bytes_.insert(bytes_.end(), text, text + std::strlen(text));
    return *this;
  }
  Bytes& Fill(std::size_t count, std::uint8_t value = 0) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  // Bytes that differ from their neighbours, so that spans can be told apart.
  Bytes& Pattern(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) U8(static_cast<std::uint32_t>(i * 7 + 1));
    return *this;
  }
  Bytes& Append(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& PutU16(std::size_t offset, std::uint32_t value) {
    bytes_.at(offset) = static_cast<std::uint8_t>(value);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
    return *this;
  }
  Bytes& PutU32(std::size_t offset, std::uint32_t value) {
    return PutU16(offset, value).PutU16(offset + 2, value >> 16);
  }
  Bytes& Resize(std::size_t size) {
    bytes_.resize(size);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& vector() const { return bytes_; }
  formats::ByteView View() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The bytes a range of a file covers, to compare spans by content.
inline std::vector<std::uint8_t> BytesOf(const Bytes& file, formats::ByteRange range) {
  const formats::ByteView part = file.View().Slice(range);
  return std::vector<std::uint8_t>(part.data, part.data + part.size);
}

constexpr std::size_t kAuto = std::numeric_limits<std::size_t>::max();

// Bytes per row as a bitmap file stores them: whole bytes, padded to 4; none
// for a width that is not above 0.
inline std::size_t RowBytes(std::int64_t width, std::uint32_t bitCount) {
  if (width <= 0) return 0;
  const std::size_t bytes = static_cast<std::size_t>((width * bitCount + 7) / 8);
  return (bytes + 3) & ~std::size_t{3};
}

// ---- Bitmap files ----

struct BmpFields {
  std::uint32_t headerSize = 40;  // 12: core header
  std::size_t headerBytes = kAuto;  // bytes written for the header; kAuto: headerSize
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint32_t planes = 1;
  std::uint32_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t coloursUsed = 0;
  // Inside a header of 52 bytes or more, else after the header.
  std::vector<std::uint32_t> masks;
  std::size_t colourEntries = kAuto;  // kAuto: coloursUsed, else 2^bitCount up to 8 bits
  std::size_t pixelBytes = kAuto;     // kAuto: RowBytes x |height|
};

inline Bytes MakeBmp(const BmpFields& f) {
  const bool core = f.headerSize == 12;
  const bool masksInHeader = f.headerSize >= 52;
  std::size_t entries = f.colourEntries;
  if (entries == kAuto) {
    const bool indexed = f.bitCount == 1 || f.bitCount == 4 || f.bitCount == 8;
    entries = f.coloursUsed != 0 ? f.coloursUsed : (indexed ? std::size_t{1} << f.bitCount : 0);
  }
  const std::size_t entrySize = core ? 3 : 4;
  std::size_t pixels = f.pixelBytes;
  if (pixels == kAuto) {
    const std::int64_t rows = f.height < 0 ? -std::int64_t{f.height} : f.height;
    pixels = RowBytes(f.width, f.bitCount) * static_cast<std::size_t>(rows);
  }
  const std::size_t afterHeader = masksInHeader ? 0 : 4 * f.masks.size();
  const std::size_t offBits = 14 + f.headerSize + afterHeader + entries * entrySize;

  Bytes b;
  b.Text("BM").U32(static_cast<std::uint32_t>(offBits + pixels)).U32(0).U32(static_cast<std::uint32_t>(offBits));
  b.U32(f.headerSize);
  if (core) {
    b.U16(static_cast<std::uint32_t>(f.width)).U16(static_cast<std::uint32_t>(f.height)).U16(f.planes).U16(f.bitCount);
  } else {
    b.I32(f.width).I32(f.height).U16(f.planes).U16(f.bitCount).U32(f.compression).U32(f.imageSize);
    b.U32(2835).U32(2835).U32(f.coloursUsed).U32(0);
    if (masksInHeader) {
      for (std::uint32_t mask : f.masks) b.U32(mask);
    }
    const std::size_t headerEnd = 14 + (f.headerBytes != kAuto ? f.headerBytes : f.headerSize);
    b.Resize(headerEnd > b.size() ? headerEnd : b.size());
    if (!masksInHeader) {
      for (std::uint32_t mask : f.masks) b.U32(mask);
    }
  }
  for (std::size_t i = 0; i < entries; ++i) {
    b.U8(static_cast<std::uint32_t>(i)).U8(static_cast<std::uint32_t>(i + 1)).U8(static_cast<std::uint32_t>(i + 2));
    if (!core) b.U8(0);
  }
  b.Pattern(pixels);
  return b;
}

// ---- Icon files ----

inline std::vector<std::uint8_t> PngSignature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

// A PNG stream as far as its IHDR chunk: enough to be recognised.
inline std::vector<std::uint8_t> PngImage(std::uint32_t side) {
  Bytes b(PngSignature());
  b.U32(0x0D000000).Text("IHDR");
  for (int shift = 24; shift >= 0; shift -= 8) b.U8(side >> shift);
  for (int shift = 24; shift >= 0; shift -= 8) b.U8(side >> shift);
  b.U8(8).U8(6).U8(0).U8(0).U8(0).U32(0);
  return b.vector();
}

// A bitmap icon image: header (height doubled), colour table, colour rows,
// AND rows.
inline std::vector<std::uint8_t> BitmapImage(std::int32_t width, std::int32_t height, std::uint32_t bitCount) {
  Bytes b;
  b.U32(40).I32(width).I32(height * 2).U16(1).U16(bitCount).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  if (bitCount <= 8) b.Fill(std::size_t{4} << bitCount, 0x40);
  b.Pattern(RowBytes(width, bitCount) * static_cast<std::size_t>(height));
  b.Fill(RowBytes(width, 1) * static_cast<std::size_t>(height), 0x00);
  return b.vector();
}

struct IconImageFields {
  std::uint8_t width = 32;  // directory bytes: 0 stands for 256
  std::uint8_t height = 32;
  std::uint8_t colourCount = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 32;
  std::vector<std::uint8_t> data;
  std::size_t offset = kAuto;      // kAuto: where the data is placed
  std::size_t bytesInRes = kAuto;  // kAuto: data.size()
};

inline IconImageFields BitmapEntry(std::uint8_t side, std::uint16_t bitCount) {
  IconImageFields e;
  e.width = e.height = side;
  e.bitCount = bitCount;
  e.data = BitmapImage(side != 0 ? side : 256, side != 0 ? side : 256, bitCount);
  return e;
}

inline IconImageFields PngEntry(std::uint8_t side, std::uint16_t bitCount = 32) {
  IconImageFields e;
  e.width = e.height = side;
  e.bitCount = bitCount;
  e.data = PngImage(side != 0 ? side : 256);
  return e;
}

// count: kAuto writes images.size().
inline Bytes MakeIcon(const std::vector<IconImageFields>& images, std::uint16_t type = 1, std::size_t count = kAuto) {
  Bytes b;
  b.U16(0).U16(type).U16(static_cast<std::uint32_t>(count == kAuto ? images.size() : count));
  std::size_t next = 6 + 16 * images.size();
  for (const IconImageFields& e : images) {
    const std::size_t offset = e.offset != kAuto ? e.offset : next;
    const std::size_t bytes = e.bytesInRes != kAuto ? e.bytesInRes : e.data.size();
    b.U8(e.width).U8(e.height).U8(e.colourCount).U8(0).U16(e.planes).U16(e.bitCount);
    b.U32(static_cast<std::uint32_t>(bytes)).U32(static_cast<std::uint32_t>(offset));
    next += e.data.size();
  }
  for (const IconImageFields& e : images) b.Append(e.data);
  return b;
}

// ---- Metafiles ----

// A record of an enhanced metafile: type, the size its field gives, then
// the payload (the real size is 8 + payload, whatever the field says).
inline std::vector<std::uint8_t> EmfRecord(std::uint32_t type, std::uint32_t sizeField, std::size_t payload = 0) {
  Bytes b;
  b.U32(type).U32(sizeField).Pattern(payload);
  return b.vector();
}

struct EmfFields {
  std::uint32_t type = 1;
  std::uint32_t signature = 0x464D4520;
  std::int32_t frame[4] = {0, 0, 2646, 2646};  // left, top, right, bottom in 0.01 mm
  std::int32_t devicePixels[2] = {1024, 768};
  std::int32_t deviceMillimetres[2] = {271, 203};
  std::size_t totalSize = kAuto;  // the header's size field; kAuto: the real size
  std::size_t fileSize = kAuto;   // cut or extend the file; kAuto: every record
  std::size_t headerBytes = 100;  // 88 (the fixed part) or more
  std::size_t headerRecordSize = kAuto;  // the header record's own size field; kAuto: headerBytes
  std::vector<std::vector<std::uint8_t>> records;  // between the header and the last record
  std::uint32_t lastType = 14;    // EMR_EOF
  std::uint32_t lastSize = 20;    // its size field (20 bytes are written)
  std::size_t recordCount = kAuto;  // the header's count; kAuto: the records written
};

// The header, the records, and an end-of-file record.
inline Bytes MakeEmf(const EmfFields& f) {
  std::size_t realSize = f.headerBytes + 20;
  for (const auto& r : f.records) realSize += r.size();
  const std::size_t total = f.totalSize != kAuto ? f.totalSize : realSize;
  const std::size_t count = f.recordCount != kAuto ? f.recordCount : 2 + f.records.size();
  Bytes b;
  b.U32(f.type).U32(static_cast<std::uint32_t>(f.headerRecordSize != kAuto ? f.headerRecordSize : f.headerBytes));
  b.I32(0).I32(0).I32(99).I32(99);
  for (std::int32_t v : f.frame) b.I32(v);
  b.U32(f.signature).U32(0x10000).U32(static_cast<std::uint32_t>(total)).U32(static_cast<std::uint32_t>(count));
  b.U16(1).U16(0).U32(0).U32(0).U32(0);
  b.I32(f.devicePixels[0]).I32(f.devicePixels[1]).I32(f.deviceMillimetres[0]).I32(f.deviceMillimetres[1]);
  b.Fill(f.headerBytes - 88);
  for (const auto& r : f.records) b.Append(r);
  b.U32(f.lastType).U32(f.lastSize).U32(0).U32(16).U32(20);
  if (f.fileSize != kAuto) b.Resize(f.fileSize);
  return b;
}

// A record of a Windows metafile: its size field in words, the function,
// then payload bytes.
inline std::vector<std::uint8_t> WmfRecord(std::uint32_t sizeWords, std::uint16_t function, std::size_t payload = 0) {
  Bytes b;
  b.U32(sizeWords).U16(function).Pattern(payload);
  return b.vector();
}

struct WmfFields {
  std::uint16_t headerWords = 9;
  std::size_t sizeWords = kAuto;  // the header's size of the whole metafile; kAuto: the real size
  std::uint16_t objects = 0;      // the object table the header declares
  std::vector<std::vector<std::uint8_t>> records;  // before the end record
  bool endRecord = true;
  std::size_t trailing = 0;       // bytes after everything
};

// An 18-byte header, the records and the end record.
inline std::vector<std::uint8_t> MakeWmf(const WmfFields& f) {
  std::size_t realSize = 18 + (f.endRecord ? 6 : 0);
  for (const auto& r : f.records) realSize += r.size();
  const std::size_t words = f.sizeWords != kAuto ? f.sizeWords : realSize / 2;
  Bytes b;
  b.U16(1).U16(f.headerWords).U16(0x300).U32(static_cast<std::uint32_t>(words)).U16(f.objects).U32(3).U16(0);
  for (const auto& r : f.records) b.Append(r);
  if (f.endRecord) b.U32(3).U16(0);
  b.Fill(f.trailing);
  return b.vector();
}

// A minimal Windows metafile: its 18-byte header and the end record.
inline std::vector<std::uint8_t> WmfBody() { return MakeWmf({}); }

struct PlaceableFields {
  std::uint32_t key = 0x9AC6CDD7;
  std::int32_t box[4] = {0, 0, 1440, 720};  // left, top, right, bottom
  std::uint16_t unitsPerInch = 1440;
  std::uint16_t checksumFlip = 0;  // XORed into the right checksum
  std::vector<std::uint8_t> body = WmfBody();
};

inline Bytes MakePlaceable(const PlaceableFields& f) {
  Bytes b;
  b.U32(f.key).U16(0);
  for (std::int32_t v : f.box) b.I16(v);
  b.U16(f.unitsPerInch).U32(0);
  std::uint32_t checksum = 0;
  for (std::size_t i = 0; i < 20; i += 2) checksum ^= std::uint32_t{b.vector()[i]} | std::uint32_t{b.vector()[i + 1]} << 8;
  b.U16(checksum ^ f.checksumFlip);
  b.Append(f.body);
  return b;
}

}  // namespace formats_test
