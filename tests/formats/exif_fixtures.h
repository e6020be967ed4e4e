// Byte fixtures for the orientation reader and its fuzzer's seeds: a TIFF
// structure with an orientation entry whose every field a test can set,
// and the JPEG and PNG files that carry it.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures.h"

namespace formats_test {

struct TiffFields {
  bool bigEndian = false;
  std::uint16_t magic = 42;
  std::uint32_t gap = 0;                  // bytes between the header and the directory
  std::int64_t directoryOffset = -1;      // what the header says; -1: where the directory is
  std::uint16_t entries = 3;             // the orientation entry is the second
  std::uint16_t tag = 0x0112;
  std::uint16_t type = 3;                // SHORT
  std::uint32_t count = 1;
  std::uint32_t value = 6;
  std::uint32_t nextDirectory = 0;
};

// Header, then the directory: a width entry, the orientation entry, a
// height entry (as many of them as entries asks for), the next link.
inline Bytes MakeTiff(const TiffFields& f) {
  Bytes b;
  auto u16 = [&](std::uint32_t v) {
    if (f.bigEndian) b.U8(v >> 8).U8(v);
    else b.U16(v);
  };
  auto u32 = [&](std::uint32_t v) {
    if (f.bigEndian) u16(v >> 16), u16(v & 0xFFFF);
    else b.U32(v);
  };
  b.Text(f.bigEndian ? "MM" : "II");
  u16(f.magic);
  u32(f.directoryOffset < 0 ? 8 + f.gap : static_cast<std::uint32_t>(f.directoryOffset));
  b.Fill(f.gap);
  u16(f.entries);
  const struct {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  } all[] = {{0x0100, 3, 1, 4}, {f.tag, f.type, f.count, f.value}, {0x0101, 3, 1, 2}};
  for (const auto& e : all) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    // One SHORT sits left-aligned in the four value bytes.
    if (e.type == 3) u16(e.value), u16(0);
    else u32(e.value);
  }
  u32(f.nextDirectory);
  return b;
}

inline void BigU16(Bytes& b, std::uint32_t v) { b.U8(v >> 8).U8(v); }
inline void BigU32(Bytes& b, std::uint32_t v) { b.U8(v >> 24).U8(v >> 16).U8(v >> 8).U8(v); }

// SOI, an APP0, optionally an XMP APP1, the Exif APP1 (its length field
// as given, or the true one), a quantisation table and the start of a scan.
inline Bytes MakeExifJpeg(const Bytes& tiff, bool xmpFirst = false, std::uint32_t lengthField = 0) {
  Bytes b;
  b.U8(0xFF).U8(0xD8);
  b.U8(0xFF).U8(0xE0);
  BigU16(b, 16);
  b.Text("JFIF").U8(0).U8(1).U8(1).U8(0).U16(0x0100).U16(0x0100).U8(0).U8(0);
  if (xmpFirst) {
    b.U8(0xFF).U8(0xE1);
    BigU16(b, 2 + 29 + 4);
    b.Text("http://ns.adobe.com/xap/1.0/").U8(0).Text("<x/>");
  }
  b.U8(0xFF).U8(0xE1);
  BigU16(b, lengthField ? lengthField : static_cast<std::uint32_t>(2 + 6 + tiff.size()));
  b.Text("Exif").U8(0).U8(0).Append(tiff.vector());
  b.U8(0xFF).U8(0xDB);
  BigU16(b, 2 + 65);
  b.Fill(65, 1);
  b.U8(0xFF).U8(0xDA);
  BigU16(b, 8);
  b.Fill(6);
  b.U8(0xFF).U8(0xD9);
  return b;
}

// The PNG signature and header, the eXIf chunk before or after the image
// data, the end. The checksums are not checked by the reader.
inline Bytes MakeExifPng(const Bytes& tiff, bool afterData = false) {
  Bytes b;
  b.Text("\x89PNG\r\n\x1a\n");
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    BigU32(b, static_cast<std::uint32_t>(data.size()));
    b.Text(type).Append(data);
    BigU32(b, 0);
  };
  chunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 2, 8, 2, 0, 0, 0});
  if (!afterData) chunk("eXIf", tiff.vector());
  chunk("IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
  if (afterData) chunk("eXIf", tiff.vector());
  chunk("IEND", {});
  return b;
}

}  // namespace formats_test
