// A model of the system's metafile players, for the fuzzer: it plays an
// accepted metafile the way they do, reading every byte they would read
// (fixed fields, points by their count, strings and spacing at their
// offsets, colours and bits as a bitmap's header measures them, regions by
// their rectangle count) and writing the object table where they would.
// Each record is copied into a block of exactly its size and the table is
// a block of exactly the player's size, so AddressSanitizer reports any
// read past a record or any slot past the table. Nothing is checked here:
// the model trusts the records as the players do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "formats/byte_reader.h"

namespace fuzz {

// One object plays one metafile. A Play method points record_ at a copy of the current record and
// table_ at the object table, then hands the record to Enhanced or Windows, which read through
// both. Those blocks belong to the Play method, so after it returns just the sum may be used. The
// framing has to be checked beforehand, because a record size of 0 would never move the walk on.
class MetafileModel {
 public:
  // Every byte read is summed here, so no read is left out.
  unsigned Sum() const { return sum_; }

  void PlayEnhanced(formats::ByteView bits) {
    std::size_t offset = 0;
    std::unique_ptr<std::uint32_t[]> table;
    while (offset < bits.size) {
      const std::uint32_t size = bits.U32(offset + 4);
      std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
      std::memcpy(copy.get(), bits.data + offset, size);
      record_ = copy.get();
      if (offset == 0) {
        // The header's handle count sizes the table, so it can't be made before the first record
        // is copied. Slot 0 is written at once, so the count has to be at least 1.
        table.reset(new std::uint32_t[U16(56)]);
        table_ = table.get();
        table_[0] = 1;  // the metafile's own entry
        HeaderRecord();
      } else {
        Enhanced(size);
      }
      offset += size;
    }
  }

  void PlayWindows(formats::ByteView body, std::uint32_t slots) {
    // Zeroed because AddObject takes 0 for a free slot.
    std::unique_ptr<std::uint32_t[]> table(new std::uint32_t[slots]());
    table_ = table.get();
    slots_ = slots;
    std::size_t offset = 18;
    while (offset < body.size) {
      // Record sizes are in words. Widening first matters: 0x80000000 words doubled in 32 bits
      // would come out as 0.
      const std::size_t size = static_cast<std::size_t>(std::uint64_t{body.U32(offset)} * 2);
      std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
      std::memcpy(copy.get(), body.data + offset, size);
      record_ = copy.get();
      if (U16(4) == 0) return;
      Windows(size);
      offset += size;
    }
  }

 private:
  // Raw reads at an offset into the current record, as the player's
  // structure casts do.
  std::uint16_t U16(std::uint64_t at) {
    std::uint16_t v;
    // Offsets need not be aligned, hence memcpy. The read counts even when a caller drops the
    // value, as with P(0) and P(1) in the text case 0x0A32.
    std::memcpy(&v, record_ + at, 2);
    sum_ += v;
    return v;
  }
  std::uint32_t U32(std::uint64_t at) {
    std::uint32_t v;
    std::memcpy(&v, record_ + at, 4);
    sum_ += v;
    return v;
  }
  std::int32_t I32(std::uint64_t at) { return static_cast<std::int32_t>(U32(at)); }
  void Touch(const std::uint8_t* p, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) sum_ += p[i];
  }
  void Read(std::uint64_t at, std::uint64_t count) { Touch(record_ + at, count); }

  // 2 marks a created object, 0 a deleted one. The index comes straight from the record, so one
  // just past the table lands outside the block, where AddressSanitizer sees it.
  void Create(std::uint32_t index) { table_[index] = 2; }
  void Use(std::uint32_t index) { sum_ += table_[index]; }
  void Delete(std::uint32_t index) {
    sum_ += table_[index];
    table_[index] = 0;
  }

  // ---- Bitmaps, as GDI reads a BITMAPINFO and its bits ----

  struct Header {
    std::uint32_t size = 0;
    // 64 bits wide so that Rows can negate a height of -2147483648.
    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bitCount = 0, compression = 0, sizeImage = 0, coloursUsed = 0;
    bool drawable = false;
  };

  // The header and colours at info, read the way GDI takes a BITMAPINFO in.
  Header ReadInfo(const std::uint8_t* info, std::uint32_t usage) {
    Header h;
    std::memcpy(&h.size, info, 4);
    if (h.size == 12) {
      // The 12-byte header has unsigned 16-bit sides, so its height can't be negative, and no
      // compression field, so that stays 0.
      std::uint16_t core[4];
      std::memcpy(core, info + 4, 8);
      h.width = core[0];
      h.height = core[1];
      h.planes = core[2];
      h.bitCount = core[3];
    } else if (h.size >= 40) {
      std::int32_t wh[2];
      std::uint16_t pb[2];
      std::uint32_t rest[6];
      std::memcpy(wh, info + 4, 8);
      std::memcpy(pb, info + 12, 4);
      std::memcpy(rest, info + 16, 24);
      h.width = wh[0];
      h.height = wh[1];
      h.planes = pb[0];
      h.bitCount = pb[1];
      h.compression = rest[0];
      h.sizeImage = rest[1];
      h.coloursUsed = rest[4];
    } else {
      return h;
    }
    Touch(info, h.size == 12 ? 12 : 40);
    const bool rle = h.compression == 1 || h.compression == 2;
    if (h.width <= 0 || h.height == 0 || (!rle && (h.planes == 0 || h.bitCount == 0))) return h;
    // Run-length data needs a positive height, a stated size and the matching depth: 8 bits for
    // compression 1, 4 bits for compression 2.
    if (rle && (h.height < 0 || h.sizeImage == 0 || h.bitCount != (h.compression == 2 ? 4u : 8u))) return h;
    if (h.compression == 3) {
      Touch(info + 40, 12);  // the masks, always after the 40-byte header
    } else if (h.bitCount <= 8) {
      // With no count given, 8 bits mean 256 colours, 1024 bytes at 4 each. Usage 1 stores 2-byte
      // palette indices instead, 512 bytes. The count isn't capped here, unlike in InfoSize.
      const std::uint64_t colours = h.coloursUsed != 0 ? h.coloursUsed : std::uint64_t{1} << h.bitCount;
      const std::uint64_t entry = usage == 1 ? 2 : h.size == 12 ? 3 : 4;
      Touch(info + h.size, colours * entry);
    }
    h.drawable = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
                 h.bitCount == 24 || h.bitCount == 32;
    return h;
  }

  static std::uint64_t Stride(const Header& h) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, so 16
    // bytes. The width must be positive, which drawable ensures for ReadBits.
    return (static_cast<std::uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
  }
  static std::uint64_t Rows(const Header& h) { return static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height); }

  void ReadBits(const Header& h, const std::uint8_t* bits, std::uint64_t rows) {
    if (!h.drawable) return;
    if (h.compression == 1 || h.compression == 2) {
      Touch(bits, h.sizeImage);
      return;
    }
    // rows can lower the count but not raise it past the bitmap's height: 10 asked of a height of
    // -3 reads 3.
    Touch(bits, Stride(h) * (rows < Rows(h) ? rows : Rows(h)));
  }

  // The players' measure of a header and its colours, where the bits of a
  // packed bitmap begin.
  static std::uint64_t InfoSize(const Header& h, std::uint32_t usage) {
    if (h.size == 12) return 12 + (h.bitCount <= 8 ? (std::uint64_t{1} << h.bitCount) * (usage == 0 ? 3 : 2) : 0);
    // A stated count applies at any depth and stops at 256, so 300 counts as 256. Without one,
    // depths above 8 have no colours.
    std::uint64_t colours = h.coloursUsed != 0 ? (h.coloursUsed < 256 ? h.coloursUsed : 256)
                                               : h.bitCount > 8 ? 0 : std::uint64_t{1} << h.bitCount;
    // With compression 3 the three masks add 12 bytes to a 40-byte header, giving 52. A 124-byte
    // header already contains them and stays at 124.
    std::uint64_t size = h.size > 40 + (h.compression == 3 ? 12u : 0u) ? h.size : 40 + (h.compression == 3 ? 12 : 0);
    return size + colours * (usage == 0 ? 4 : 2);
  }

  void SplitDib(std::uint64_t fields, std::uint32_t usage, std::uint64_t rows = ~std::uint64_t{0}) {
    // fields holds the header's offset and, 8 bytes on, that of the bits, both from the start of
    // the record. The sizes stated beside them don't limit the reads.
    const std::uint32_t info = U32(fields), bits = U32(fields + 8);
    const Header h = ReadInfo(record_ + info, usage);
    ReadBits(h, record_ + bits, rows);
  }

  void PackedDib(std::uint64_t at, std::uint32_t usage, std::uint64_t rows = ~std::uint64_t{0}) {
    const Header h = ReadInfo(record_ + at, usage);
    if (h.size != 12 && h.size < 40) return;
    ReadBits(h, record_ + at + InfoSize(h, usage), rows);
  }

  // ---- Enhanced metafile records ----

  void HeaderRecord() {
    const std::uint32_t chars = U32(60), at = U32(64);
    if (chars != 0) Read(at, std::uint64_t{chars} * 2);
    // Bytes 88 to 95 exist in longer headers alone, so the record size at byte 4 has to be tested
    // first: an 88-byte copy ends there.
    if (U32(4) >= 100 && U32(88) != 0) Read(U32(92), U32(88));
  }

  void Region(std::uint64_t at) {
    U32(at);
    const std::uint32_t rectangles = U32(at + 8);
    Read(at, 32);
    Read(at + 32, std::uint64_t{rectangles} * 16);
  }

  void Text(std::uint64_t at, std::uint64_t charBytes, bool zeroDxMeansNone) {
    Read(at, 40);
    const std::uint32_t chars = U32(at + 8), string = U32(at + 12), options = U32(at + 16), dx = U32(at + 36);
    Read(string, std::uint64_t{chars} * charBytes);
    // A spacing offset of 0 means none in the single text records. In the forms with many strings
    // it is followed as it stands.
    if (dx == 0 && zeroDxMeansNone) return;
    Read(dx, std::uint64_t{chars} * ((options & 0x2000) != 0 ? 8 : 4));
  }

  void PolyPoints(std::uint64_t each) {
    const std::uint32_t polygons = U32(24), points = U32(28);
    std::uint64_t drawn = 0;
    // Counts are added in 64 bits so that large ones can't wrap. For counts 3 and 4 the points
    // start at 32 + 8 = 40 and 7 of them are drawn.
    for (std::uint64_t i = 0; i < polygons; ++i) drawn += U32(32 + i * 4);
    // The 16-bit forms widen all the points first; both draw the counts'.
    const std::uint64_t first = 32 + std::uint64_t{polygons} * 4;
    Read(first, (drawn > points ? drawn : points) * each);
  }

  void Enhanced(std::uint32_t size) {
    const std::uint32_t type = U32(0);
    switch (type) {
      case 2: case 3: case 4: case 5: case 6:
        Read(8, 16);
        Read(28, std::uint64_t{U32(24)} * 8);
        break;
      case 85: case 86: case 87: case 88: case 89:
        Read(8, 16);
        Read(28, std::uint64_t{U32(24)} * 4);
        break;
      case 7: case 8:
        PolyPoints(8);
        break;
      case 90: case 91:
        PolyPoints(4);
        break;
      case 56:
        // 9 bytes a point: 8 for its coordinates and 1 in the type array after them. The 16-bit
        // form below needs 4 + 1.
        Read(28, std::uint64_t{U32(24)} * 9);
        break;
      case 92:
        Read(28, std::uint64_t{U32(24)} * 5);
        break;
      case 83: case 84:
        Read(24, 12);
        Text(36, type == 83 ? 1 : 2, true);
        break;
      case 96: case 97: {
        Read(24, 12);
        const std::uint32_t strings = U32(36);
        for (std::uint64_t i = 0; i < strings; ++i) Text(40 + i * 40, type == 96 ? 1 : 2, false);
        break;
      }
      case 108: {
        Read(8, 28);
        const std::uint32_t chars = U32(16), options = U32(20);
        // Flag 0x100 says the 16-byte rectangle is left out, so the text starts at 36 instead of
        // 52. Flag 0x200 says one byte a character.
        const std::uint64_t text = (options & 0x100) != 0 ? 36 : 52;
        Read(text, std::uint64_t{chars} * ((options & 0x200) != 0 ? 1 : 2));
        break;
      }

      case 37: case 48: {
        const std::uint32_t index = U32(8);
        // The high bit marks a system stock object, which has no slot in the table.
        if ((index & 0x80000000) == 0) Use(index);
        break;
      }
      case 40:
        Delete(U32(8));
        break;
      case 50:
        Use(U32(8));
        Read(12, 8);
        Read(20, std::uint64_t{U32(16)} * 4);
        break;
      case 51: case 100: case 101: case 111:
        Read(8, EnhancedSize(type) - 8);
        Use(U32(8));
        break;
      case 38: case 99:
        // Starts at 12 because Create reads the index at 8. Type 38 thus reads 28 - 12 = 16 bytes.
        Read(12, EnhancedSize(type) - 12);
        Create(U32(8));
        break;
      case 122:
        Read(12, 596);
        // The fixed part ends at 608, and its last field, at 604, counts the bytes that follow.
        Read(608, U32(604));
        Create(U32(8));
        break;
      case 39:
        Read(12, 12);
        Create(U32(8));
        break;
      case 95:
        Read(12, 40);
        Read(52, std::uint64_t{U32(48)} * 4);
        Create(U32(8));
        break;
      case 82:
        Read(12, 92);
        Create(U32(8));
        break;
      case 49:
        Read(12, 4);
        Read(16, std::uint64_t{U16(14)} * 4);
        Create(U32(8));
        break;
      case 93: {
        const std::uint32_t usage = U32(12);
        if (usage == 2) {
          // A 1-bit bitmap of the header's size, no colours.
          const std::uint8_t* info = record_ + U32(16);
          std::int32_t wh[2];
          std::memcpy(wh, info + 4, 8);
          Touch(info, 40);
          const std::uint64_t rows = static_cast<std::uint64_t>(wh[1] < 0 ? -std::int64_t{wh[1]} : wh[1]);
          Read(U32(24), (static_cast<std::uint64_t>(wh[0]) + 31) / 32 * 4 * rows);
        } else {
          const std::uint8_t* info = record_ + U32(16);
          std::uint32_t headerSize;
          std::memcpy(&headerSize, info, 4);
          std::uint16_t bitCount;
          // The depth comes after 16-bit sides at byte 10 in the short header, after 32-bit sides
          // at byte 14 in the long one.
          std::memcpy(&bitCount, info + (headerSize == 12 ? 10 : 14), 2);
          if (bitCount == 1) Touch(info + headerSize, headerSize == 12 ? 6 : 8);  // black and white?
          SplitDib(16, usage);
        }
        Create(U32(8));
        break;
      }
      case 94: {
        // Packed from its two parts, then read as one bitmap.
        const std::uint32_t info = U32(16), infoSize = U32(20), bits = U32(24), bitsSize = U32(28);
        // The block is exactly both parts, so colours that outrun infoSize go on into the bits,
        // and reads past the pair are reported.
        std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[std::uint64_t{infoSize} + bitsSize]);
        std::memcpy(packed.get(), record_ + info, infoSize);
        std::memcpy(packed.get() + infoSize, record_ + bits, bitsSize);
        const Header h = ReadInfo(packed.get(), U32(12));
        if (h.compression != 1 && h.compression != 2) ReadBits(h, packed.get() + InfoSize(h, U32(12)), Rows(h));
        Create(U32(8));
        break;
      }

      case 71: case 72:
        Region(type == 71 ? 32 : 40);
        Use(U32(28));
        break;
      case 73: case 74:
        Region(28);
        break;
      case 75:
        if (size >= 52) Region(16);
        break;

      case 76: case 77: case 116:
        Read(8, EnhancedSize(type) - 8);
        if (U32(84) != 0) SplitDib(84, U32(80));
        break;
      case 114:
        Read(8, 100);
        if (U32(84) != 0) {
          SplitDib(84, U32(80));
          Read(U32(92), U32(96));  // copied into a bitmap made from the header
        }
        break;
      case 78:
        Read(8, 120);
        SplitDib(112, PaletteIndicesAsRgb(U32(108)));
        SplitDib(84, PaletteIndicesAsRgb(U32(80)));
        break;
      case 79:
        Read(8, 132);
        SplitDib(124, PaletteIndicesAsRgb(U32(120)));
        SplitDib(96, PaletteIndicesAsRgb(U32(92)));
        break;
      case 80:
        Read(8, 68);
        // The count at 72 limits how many scan lines are read.
        SplitDib(48, PaletteIndicesAsRgb(U32(64)), U32(72));
        break;
      case 81:
        Read(8, 72);
        SplitDib(48, PaletteIndicesAsRgb(U32(64)));
        break;
      case 118: {
        const std::uint32_t vertices = U32(24), shapes = U32(28), mode = U32(32);
        const std::uint64_t corners = mode == 2 ? 3 : 2;
        const std::uint64_t mesh = 36 + std::uint64_t{vertices} * 16;
        // Reads the vertices the mesh names. With 4 vertices the mesh starts at 36 + 64 = 100, and
        // index 3 leads to byte 84; an index past the vertices reads further on in the record.
        for (std::uint64_t i = 0; i < shapes * corners; ++i) Read(36 + std::uint64_t{U32(mesh + i * 4)} * 16, 16);
        break;
      }

      case 70: case 102:
        Read(12, U32(8));
        break;
      case 103:
        Read(28, U32(24));
        break;
      case 105: case 106:
        Read(16, U32(12));
        break;
      case 110: case 112: case 113:
        Read(20, std::uint64_t{U32(12)} + U32(16));
        break;
      case 121:
        Read(24, std::uint64_t{U32(16)} + U32(20));
        break;
      case 119:
        // Holds one entry more than its count, so a count of 0 still reads 8 bytes.
        Read(12, (std::uint64_t{U32(8)} + 1) * 8);
        break;
      case 14:
        if (U32(8) != 0) Read(U32(12), std::uint64_t{U32(8)} * 4);
        break;
      default:
        Read(8, EnhancedSize(type) > 8 ? EnhancedSize(type) - 8 : 0);
        break;
    }
  }

  // GDI reads a mask's palette indices as RGB colours.
  static std::uint32_t PaletteIndicesAsRgb(std::uint32_t usage) { return usage == 2 ? 0 : usage; }

  // The size of the structure the player casts each fixed record to.
  static std::uint32_t EnhancedSize(std::uint32_t type) {
    switch (type) {
      case 9: case 10: case 11: case 12: case 13: case 26: case 27: case 54: return 16;
      case 15: case 14: return 20;
      case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 34: case 37:
      case 40: case 48: case 57: case 58: case 67: case 98: case 100: case 101: case 115: return 12;
      case 23: case 35: case 44: return 32;
      case 29: case 30: case 31: case 32: case 42: case 43: case 53: case 62: case 63: case 64: case 111: return 24;
      case 36: return 36;
      case 38: case 41: return 28;
      case 45: case 46: case 47: case 55: return 40;
      case 51: case 120: case 109: return 16;
      case 76: return 100;
      case 77: case 116: return 108;
      case 99: return 340;
      case 104: return 48;
      default: return 8;
    }
  }

  // ---- Windows metafile records ----

  std::uint16_t P(std::uint64_t i) { return U16(6 + i * 2); }

  void AddObject() {
    // Takes the lowest free slot. A full table leaves the object out, so the file can reach past
    // the table by the indices it uses or deletes, not by creating.
    for (std::uint32_t i = 0; i < slots_; ++i) {
      if (table_[i] == 0) {
        table_[i] = 2;
        return;
      }
    }
  }

  void DeviceBitmap(std::uint64_t width, std::uint64_t height, std::uint32_t planes, std::uint32_t bitCount,
                    std::uint64_t at) {
    if (width == 0 || height == 0 || planes != 1 || bitCount == 0 || bitCount > 32) return;
    // Depths round up to one GDI draws, 5 bits to 8 for example. Rows are padded to 2 bytes: 10
    // pixels of 4 bits are 40 bits, (40 + 15) / 16 * 2 = 6 bytes.
    const std::uint32_t depth = bitCount == 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : bitCount <= 16 ? 16
                                : bitCount <= 24 ? 24 : 32;
    Read(at, (width * depth + 15) / 16 * 2 * height);
  }

  void Windows(std::size_t size) {
    const std::uint16_t function = U16(4);
    switch (function) {
      case 0x01F0:
        Delete(P(0));
        break;
      case 0x012D: case 0x012A: case 0x012B:
        Use(P(0));
        break;
      case 0x012C:
        // 0 here stands for no region, not for slot 0.
        if (P(0) != 0) Use(P(0));
        break;
      case 0x0228:
        Use(P(1));
        Use(P(0));
        break;
      case 0x0429:
        Read(6, 8);
        Use(P(3));
        Use(P(2));
        break;
      case 0x0234:
        Use(P(0));
        break;
      case 0x0521: {
        const std::int16_t chars = static_cast<std::int16_t>(P(0));
        // The position follows the string, padded to whole words: 5 characters take 3 words, so it
        // is read at P(5) and P(4).
        P(((chars + 1) >> 1) + 2);
        P(((chars + 1) >> 1) + 1);
        Read(8, static_cast<std::uint64_t>(chars < 0 ? 0 : chars));
        break;
      }
      case 0x0A32: {
        const std::uint16_t chars = P(2), options = P(3);
        P(0);
        P(1);
        const bool rect = (options & 0x0006) != 0;
        const std::uint64_t length = 8 + (chars + 1) / 2 * 2 + 4 + 2 + (rect ? 8 : 0);
        if (rect) Read(14, 8);
        const std::uint64_t text = 14 + (rect ? 8 : 0);
        Read(text, chars);
        const std::uint64_t words = U32(0);
        // Spacing is taken to be there when the record's size is exactly right for it. 5
        // characters with a rectangle make length 28, so 14 words have none and 19 have it.
        if (words != length / 2 && words == (length + chars * 2) / 2) {
          Read(text + (chars + 1) / 2 * 2, std::uint64_t{chars} * ((options & 0x2000) != 0 ? 4 : 2));
        }
        break;
      }
      case 0x0324: case 0x0325:
        Read(8, std::uint64_t{P(0)} * 4);
        break;
      case 0x0538: {
        const std::uint16_t polygons = P(0);
        std::uint32_t points = 0;
        // Counts are signed and the sum wraps at 32 bits, so 0xFFFF takes one away: 4 and -1 make
        // 3.
        for (std::uint32_t i = 0; i < polygons; ++i) points += static_cast<std::uint32_t>(static_cast<std::int16_t>(P(1 + i)));
        Read(8 + std::uint64_t{polygons} * 2, std::uint64_t{points} * 4);
        break;
      }
      case 0x0626:
        Read(10, P(1));
        break;
      case 0x00F7:
        Read(10, std::uint64_t{P(1)} * 4);
        AddObject();
        break;
      case 0x0037: case 0x0436:
        Read(10, std::uint64_t{P(1)} * 4);
        break;
      case 0x06FF: {
        std::uint64_t at = 28;
        const std::uint16_t bands = P(5);
        for (std::uint16_t band = 0; band < bands; ++band) {
          const std::uint16_t words = U16(at);
          // A band is its count, top and bottom, that many words and the count again. With 2 words
          // at 28 the repeat is at 38 and the next band at 40. A band that breaks these rules ends
          // the reading, yet the object is still added.
          if (words % 2 != 0) break;
          const std::uint64_t end = at + (words + 3) * 2;
          if (end > size) break;
          if (U16(end) != words) break;
          Read(at + 2, (words + 2) * 2);
          at = end + 2;
        }
        AddObject();
        break;
      }
      case 0x02FA:
        Read(6, 10);
        AddObject();
        break;
      case 0x02FC:
        Read(6, 8);
        AddObject();
        break;
      case 0x02FB:
        Read(6, 18 + 32);
        AddObject();
        break;
      case 0x01F9:
        if (P(0) == 5) {
          PackedDib(10, P(1));
        } else if (P(0) == 3) {
          std::int32_t wh[2];
          std::uint16_t pb[2];
          std::memcpy(wh, record_ + 14, 8);
          std::memcpy(pb, record_ + 22, 4);
          Read(10, 40);
          const auto magnitude = [](std::int32_t v) { return static_cast<std::uint64_t>(v < 0 ? -std::int64_t{v} : v); };
          DeviceBitmap(magnitude(wh[0]), magnitude(wh[1]), pb[0], pb[1], 54);
        }
        AddObject();
        break;
      case 0x0142:
        PackedDib(10, P(1));
        AddObject();
        break;
      case 0x0922:
        Read(6, 24);
        DeviceBitmap(P(7), P(8), P(10), P(11), 30);
        break;
      case 0x0B23:
        Read(6, 30);
        DeviceBitmap(P(10), P(11), P(13), P(14), 36);
        break;
      case 0x0940:
        // 12 words are 24 bytes, the record without a bitmap: 6 and then 18 of parameters. Longer
        // ones have a bitmap header at 22.
        if (U32(0) > 12) {
          Read(6, 16);
          const Header h = ReadInfo(record_ + 22, 0);
          // The bits are found with the operation's low word as the usage.
          ReadBits(h, record_ + 22 + InfoSize(h, P(0)), Rows(h));
        } else {
          Read(6, 18);
        }
        break;
      case 0x0B41:
        Read(6, 20);
        PackedDib(26, 0);
        break;
      case 0x0F43:
        Read(6, 22);
        PackedDib(28, P(2));
        break;
      case 0x0D33:
        Read(6, 18);
        PackedDib(24, P(0), P(1));
        break;
      default:
        Read(6, std::uint64_t{WindowsFixed(function)} * 2);
        break;
    }
  }

  // Counts 16-bit parameters, leaving out the 6 bytes of size and function. An unlisted function
  // counts 0, so none of its parameters are read.
  static std::uint32_t WindowsFixed(std::uint16_t function) {
    switch (function) {
      case 0x0102: case 0x0103: case 0x0104: case 0x0105: case 0x0106: case 0x0107: case 0x0108: case 0x0127:
      case 0x012E:
        return 1;
      case 0x0201: case 0x0209: case 0x020A: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F:
      case 0x0211: case 0x0213: case 0x0214: case 0x0220: case 0x0231:
        return 2;
      case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418: case 0x0419: case 0x041B: case 0x041F:
        return 4;
      case 0x0548:
        return 5;
      case 0x061C: case 0x061D:
        return 6;
      case 0x0817: case 0x081A: case 0x0830:
        return 8;
      default:
        return 0;
    }
  }

  const std::uint8_t* record_ = nullptr;
  std::uint32_t* table_ = nullptr;
  // Bounds AddObject's search; PlayEnhanced leaves it at 0, as enhanced records name their own
  // slots.
  std::uint32_t slots_ = 0;
  unsigned sum_ = 0;
};

}  // namespace fuzz
