#include "formats/metafile_records.h"

#include "formats/bmp_reader.h"
#include "formats/dib_geometry.h"
#include "formats/metafile_reader.h"

namespace formats {
namespace {

using Fault = MetafileFault;

constexpr Fault kOk = Fault::None;

// [offset, offset + count x each) inside r; safe for any 32-bit count and
// offset, as each is at most 16.
bool Holds(ByteView r, std::uint64_t offset, std::uint64_t count, std::uint64_t each = 1) {
  return r.Has(offset, count * each);
}

std::uint64_t Magnitude(std::int32_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                   : static_cast<std::uint64_t>(value);
}

// The rest of r from offset.
ByteView From(ByteView r, std::uint64_t offset) {
  return offset <= r.size ? r.Slice({offset, r.size - offset}) : ByteView{};
}

// ---- Bitmaps ----

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kDibRgbColours = 0;
constexpr std::uint32_t kDibPalColours = 1;
constexpr std::uint32_t kDibPalIndices = 2;  // no colours: indices into the device's palette
constexpr std::uint32_t kDibPalMono = 2;     // a monochrome brush's bitmap without colours

struct Dib {
  std::uint32_t headerSize = 0;
  std::uint64_t width = 0;
  std::int32_t height = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t coloursUsed = 0;
};

enum class Rle { Refused, Allowed };

// The header at the start of info, if it is one GDI draws from.
bool ReadDib(ByteView info, Rle rle, Dib& dib) {
  if (!info.Has(0, 4)) return false;
  dib.headerSize = info.U32(0);
  std::uint32_t planes = 0;
  if (dib.headerSize == kCoreHeaderSize) {
    if (!info.Has(0, kCoreHeaderSize)) return false;
    dib.width = info.U16(4);
    dib.height = info.U16(6);
    planes = info.U16(8);
    dib.bitCount = info.U16(10);
  } else {
    switch (dib.headerSize) {
      case 40: case 52: case 56: case 108: case 124:
        break;
      default:
        return false;
    }
    if (!info.Has(0, dib.headerSize)) return false;
    if (info.I32(4) <= 0) return false;
    dib.width = static_cast<std::uint64_t>(info.I32(4));
    dib.height = info.I32(8);
    planes = info.U16(12);
    dib.bitCount = info.U16(14);
    dib.compression = info.U32(16);
    dib.sizeImage = info.U32(20);
    dib.coloursUsed = info.U32(32);
  }
  if (planes != 1 || !IsDibBitCount(dib.bitCount) || dib.height == 0) return false;
  if (DibImageBytes(dib.width, Magnitude(dib.height), dib.bitCount) == 0) return false;
  switch (dib.compression) {
    case kBmpRgb:
      break;
    case kBmpRle8:
    case kBmpRle4:
      if (rle == Rle::Refused || dib.height < 0 || dib.sizeImage == 0) return false;
      if (dib.bitCount != (dib.compression == kBmpRle8 ? 8u : 4u)) return false;
      break;
    case kBmpBitFields: {
      // The player takes the masks from after the 40-byte header, and a
      // channel without bits makes it fault.
      if ((dib.bitCount != 16 && dib.bitCount != 32) || !info.Has(kInfoHeaderSize, 12)) return false;
      const std::uint32_t red = info.U32(40), green = info.U32(44), blue = info.U32(48);
      if (red == 0 || green == 0 || blue == 0 || !DibMasksFit(red, green, blue, dib.bitCount)) return false;
      break;
    }
    default:
      return false;
  }
  const std::uint32_t tableLimit = dib.bitCount <= 8 ? DefaultColourCount(dib.bitCount) : 256;
  return dib.coloursUsed <= tableLimit;
}

// The header and colour table, as the players measure them to find the
// bits that follow: header, the three masks of a bit-field bitmap, then as
// many colours as the header uses (256 at most), of 4 bytes (3 in a core
// header) or 2 bytes of palette index.
std::uint64_t DibInfoBytes(const Dib& dib, std::uint32_t usage) {
  if (usage == kDibPalMono) return dib.headerSize;
  if (dib.headerSize == kCoreHeaderSize) {
    return kCoreHeaderSize + std::uint64_t{DefaultColourCount(dib.bitCount)} * (usage == kDibRgbColours ? 3 : 2);
  }
  const std::uint64_t colours = dib.coloursUsed != 0 ? dib.coloursUsed : DefaultColourCount(dib.bitCount);
  const std::uint64_t masks = dib.compression == kBmpBitFields ? 12 : 0;
  const std::uint64_t header = dib.headerSize > kInfoHeaderSize + masks ? dib.headerSize : kInfoHeaderSize + masks;
  return header + colours * (usage == kDibRgbColours ? 4 : 2);
}

// The bytes of pixel rows the players read: rows of the whole height, or
// fewer when a record gives the scan lines it holds.
std::uint64_t DibBitsBytes(const Dib& dib, std::uint64_t rows) {
  if (dib.compression == kBmpRle8 || dib.compression == kBmpRle4) return dib.sizeImage;
  return DibStride(dib.width, dib.bitCount) * rows;
}

bool IsUsage(std::uint32_t usage) { return usage == kDibRgbColours || usage == kDibPalColours; }

struct DibRule {
  Rle rle = Rle::Allowed;
  std::uint64_t scans = ~std::uint64_t{0};  // rows held, when fewer than the height
};

// A bitmap whose header and colours are info, its bits bits; infoToEnd
// runs from the header to the end of the record. A bitmap of palette
// indices (a mask, as recorders write them) has no colours, but the
// player reads as many RGB colours as the header implies after it.
Fault CheckSplitDib(ByteView info, ByteView infoToEnd, ByteView bits, std::uint32_t usage, DibRule rule = {}) {
  Dib dib;
  if ((!IsUsage(usage) && usage != kDibPalIndices) || !ReadDib(info, rule.rle, dib)) return Fault::BadRecordBitmap;
  if (usage == kDibPalIndices) {
    if (!infoToEnd.Has(0, DibInfoBytes(dib, kDibRgbColours))) return Fault::BadRecordBitmap;
  } else if (!info.Has(0, DibInfoBytes(dib, usage))) {
    return Fault::BadRecordBitmap;
  }
  const std::uint64_t height = Magnitude(dib.height);
  const std::uint64_t rows = rule.scans < height ? rule.scans : height;
  if (!bits.Has(0, DibBitsBytes(dib, rows))) return Fault::BadRecordBitmap;
  return kOk;
}

// A bitmap whose bits follow its colours in one block.
Fault CheckPackedDib(ByteView packed, std::uint32_t usage, DibRule rule = {}) {
  Dib dib;
  if (!IsUsage(usage) || !ReadDib(packed, rule.rle, dib)) return Fault::BadRecordBitmap;
  const std::uint64_t infoBytes = DibInfoBytes(dib, usage);
  if (!packed.Has(0, infoBytes)) return Fault::BadRecordBitmap;
  const std::uint64_t height = Magnitude(dib.height);
  const std::uint64_t rows = rule.scans < height ? rule.scans : height;
  if (!packed.Has(infoBytes, DibBitsBytes(dib, rows))) return Fault::BadRecordBitmap;
  return kOk;
}

// ---- Enhanced records ----

// The record types by the structure the player reads.
enum : std::uint32_t {
  kEmrHeader = 1, kEmrPolyBezier = 2, kEmrPolygon = 3, kEmrPolyline = 4, kEmrPolyBezierTo = 5,
  kEmrPolylineTo = 6, kEmrPolyPolyline = 7, kEmrPolyPolygon = 8, kEmrEof = 14, kEmrSelectObject = 37,
  kEmrCreatePen = 38, kEmrCreateBrushIndirect = 39, kEmrDeleteObject = 40, kEmrSelectPalette = 48,
  kEmrCreatePalette = 49, kEmrSetPaletteEntries = 50, kEmrResizePalette = 51, kEmrPolyDraw = 56,
  kEmrGdiComment = 70, kEmrFillRgn = 71, kEmrFrameRgn = 72, kEmrInvertRgn = 73, kEmrPaintRgn = 74,
  kEmrExtSelectClipRgn = 75, kEmrBitBlt = 76, kEmrStretchBlt = 77, kEmrMaskBlt = 78, kEmrPlgBlt = 79,
  kEmrSetDiBitsToDevice = 80, kEmrStretchDiBits = 81, kEmrExtCreateFontIndirectW = 82, kEmrExtTextOutA = 83,
  kEmrExtTextOutW = 84, kEmrPolyBezier16 = 85, kEmrPolygon16 = 86, kEmrPolyline16 = 87,
  kEmrPolyBezierTo16 = 88, kEmrPolylineTo16 = 89, kEmrPolyPolyline16 = 90, kEmrPolyPolygon16 = 91,
  kEmrPolyDraw16 = 92, kEmrCreateMonoBrush = 93, kEmrCreateDibPatternBrushPt = 94, kEmrExtCreatePen = 95,
  kEmrPolyTextOutA = 96, kEmrPolyTextOutW = 97, kEmrCreateColorSpace = 99, kEmrSetColorSpace = 100,
  kEmrDeleteColorSpace = 101, kEmrGlsRecord = 102, kEmrGlsBoundedRecord = 103, kEmrDrawEscape = 105,
  kEmrExtEscape = 106, kEmrSmallTextOut = 108, kEmrNamedEscape = 110, kEmrColorCorrectPalette = 111,
  kEmrSetIcmProfileA = 112, kEmrSetIcmProfileW = 113, kEmrAlphaBlend = 114, kEmrTransparentBlt = 116,
  kEmrGradientFill = 118, kEmrSetLinkedUfis = 119, kEmrColorMatchToTargetW = 121, kEmrCreateColorSpaceW = 122,
};

// The bytes of each record's fixed part, up to and with its last field
// before any array; 0 for types the players skip.
std::uint32_t EnhancedFixedSize(std::uint32_t type) {
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: return 28;
    case 7: case 8: return 32;
    case 9: case 10: case 11: case 12: case 13: return 16;
    case 14: return 20;
    case 15: return 20;
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: return 12;
    case 23: return 32;
    case 24: case 25: return 12;
    case 26: case 27: return 16;
    case 28: return 8;
    case 29: case 30: case 31: case 32: return 24;
    case 33: return 8;
    case 34: return 12;
    case 35: return 32;
    case 36: return 36;
    case 37: return 12;
    case 38: return 28;
    case 39: return 24;
    case 40: return 12;
    case 41: return 28;
    case 42: case 43: return 24;
    case 44: return 32;
    case 45: case 46: case 47: return 40;
    case 48: return 12;
    case 49: return 16;
    case 50: return 20;
    case 51: return 16;
    case 52: return 8;
    case 53: return 24;
    case 54: return 16;
    case 55: return 40;
    case 56: return 28;
    case 57: case 58: return 12;
    case 59: case 60: case 61: return 8;
    case 62: case 63: case 64: return 24;
    case 65: case 66: return 8;
    case 67: return 12;
    case 68: return 8;
    case 70: return 12;
    case 71: return 32;
    case 72: return 40;
    case 73: case 74: return 28;
    case 75: return 16;
    case 76: return 100;
    case 77: return 108;
    case 78: return 128;
    case 79: return 140;
    case 80: return 76;
    case 81: return 80;
    case 82: return 104;  // the font's LOGFONTW
    case 83: case 84: return 76;
    case 85: case 86: case 87: case 88: case 89: return 28;
    case 90: case 91: return 32;
    case 92: return 28;
    case 93: case 94: return 32;
    case 95: return 52;
    case 96: case 97: return 40;
    case 98: return 12;
    case 99: return 340;  // the LOGCOLORSPACEA
    case 100: case 101: return 12;
    case 102: return 12;
    case 103: return 28;
    case 104: return 48;
    case 105: case 106: return 16;
    case 108: return 36;
    case 109: return 16;
    case 110: return 20;
    case 111: return 24;
    case 112: case 113: return 20;
    case 114: return 108;
    case 115: return 12;
    case 116: return 108;
    case 118: return 36;
    case 119: return 12;
    case 120: return 16;
    case 121: return 24;
    case 122: return 608;  // the LOGCOLORSPACEW, flags and data size
    default: return 0;
  }
}

constexpr std::uint32_t kStockObject = 0x80000000;

// Creations and deletions use slots 1 and up; slot 0 is the metafile.
Fault CheckSlot(std::uint32_t index, std::uint32_t handles) {
  return index >= 1 && index < handles ? kOk : Fault::BadObjectIndex;
}

Fault CheckSelectable(std::uint32_t index, std::uint32_t handles) {
  return (index & kStockObject) != 0 ? kOk : CheckSlot(index, handles);
}

// Solid, hollow and hatched brushes carry all they are in the record; the
// pattern styles would make the player read their handle or address field.
bool IsPlainBrushStyle(std::uint32_t style) { return style <= 2; }

// The players stroke a wide pen's joins and ends with points in
// proportion to its width, so a width of millions takes minutes. Wider than
// any picture draws.
constexpr std::uint32_t kMaxPenWidth = 0x10000;

bool IsDrawablePenWidth(std::int32_t width) { return Magnitude(width) <= kMaxPenWidth; }

// Points of size each after a 28-byte header with their count at 24.
Fault CheckPoints(ByteView r, std::uint64_t each) {
  return Holds(r, 28, r.U32(24), each) ? kOk : Fault::RecordFieldsOutside;
}

// Poly-polygon and poly-polyline: polygon count at 24, point count at 28,
// the counts from 32, then the points. No figure takes points that are
// not there.
Fault CheckPolyPoints(ByteView r, std::uint64_t each) {
  const std::uint64_t polygons = r.U32(24);
  const std::uint64_t points = r.U32(28);
  if (!Holds(r, 32, polygons, 4) || !Holds(r, 32 + polygons * 4, points, each)) return Fault::RecordFieldsOutside;
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < polygons; ++i) sum += r.U32(32 + i * 4);
  return sum <= points ? kOk : Fault::BadRecordValue;
}

// Points, then one type byte each.
Fault CheckPolyDraw(ByteView r, std::uint64_t each) {
  const std::uint64_t points = r.U32(24);
  return Holds(r, 28, points, each + 1) ? kOk : Fault::RecordFieldsOutside;
}

constexpr std::uint32_t kEtoPdy = 0x2000;

// One text of an EMRTEXT at offset: reference, count, string offset,
// options, clip rectangle, spacing offset. The player reads the spacing
// from its offset even when that is 0 unless zeroDxMeansNone.
Fault CheckText(ByteView r, std::size_t at, std::uint64_t charBytes, bool zeroDxMeansNone) {
  if (!r.Has(at, 40)) return Fault::RecordFieldsOutside;
  const std::uint64_t chars = r.U32(at + 8);
  const std::uint64_t string = r.U32(at + 12);
  const std::uint32_t options = r.U32(at + 16);
  const std::uint64_t dx = r.U32(at + 36);
  if (!Holds(r, string, chars, charBytes)) return Fault::RecordFieldsOutside;
  if (dx == 0 && zeroDxMeansNone) return kOk;
  const std::uint64_t dxBytes = (options & kEtoPdy) != 0 ? 8 : 4;
  return Holds(r, dx, chars, dxBytes) ? kOk : Fault::RecordFieldsOutside;
}

Fault CheckPolyText(ByteView r, std::uint64_t charBytes) {
  const std::uint64_t strings = r.U32(36);
  if (!Holds(r, 40, strings, 40)) return Fault::RecordFieldsOutside;
  for (std::uint64_t i = 0; i < strings; ++i) {
    const Fault f = CheckText(r, 40 + i * 40, charBytes, false);
    if (f != kOk) return f;
  }
  return kOk;
}

constexpr std::uint32_t kEtoNoRect = 0x100;
constexpr std::uint32_t kEtoSmallChars = 0x200;

Fault CheckSmallText(ByteView r) {
  const std::uint64_t chars = r.U32(16);
  const std::uint32_t options = r.U32(20);
  const std::uint64_t text = (options & kEtoNoRect) != 0 ? 36 : 52;
  return Holds(r, text, chars, (options & kEtoSmallChars) != 0 ? 1 : 2) ? kOk : Fault::RecordFieldsOutside;
}

// Region data of size bytes at offset: a 32-byte header of its own size,
// then its rectangles.
Fault CheckRegion(ByteView r, std::uint64_t offset, std::uint64_t size) {
  if (!r.Has(offset, size) || size < 32) return Fault::RecordFieldsOutside;
  const ByteView region = r.Slice({offset, size});
  if (region.U32(0) != 32) return Fault::BadRecordValue;
  return Holds(region, 32, region.U32(8), 16) ? kOk : Fault::RecordFieldsOutside;
}

Fault CheckClipRegion(ByteView r) {
  const std::uint64_t size = r.U32(8);
  // Without data the player selects no region; with room for a region
  // header it reads one, whatever the size field says.
  if (size == 0 && r.size < 16 + 4 + 32) return kOk;
  return CheckRegion(r, 16, size);
}

// A bitmap given by the offsets and sizes of its header and its bits.
Fault CheckDibAt(ByteView r, std::size_t fields, std::uint32_t usage, DibRule rule = {}) {
  const std::uint64_t infoOffset = r.U32(fields), infoSize = r.U32(fields + 4);
  const std::uint64_t bitsOffset = r.U32(fields + 8), bitsSize = r.U32(fields + 12);
  if (!r.Has(infoOffset, infoSize) || !r.Has(bitsOffset, bitsSize)) return Fault::RecordFieldsOutside;
  const ByteView info = r.Slice({infoOffset, infoSize});
  const ByteView bits = r.Slice({bitsOffset, bitsSize});
  return CheckSplitDib(info, From(r, infoOffset), bits, usage, rule);
}

// The source of a bit-block transfer: none when its header offset is 0.
Fault CheckBltSource(ByteView r) {
  if (r.U32(84) == 0) return kOk;
  return CheckDibAt(r, 84, r.U32(80));
}

// Alpha blending copies the bits into a bitmap made from the header, so
// the bits must be exactly what the header describes.
Fault CheckAlphaBlend(ByteView r) {
  if (r.U32(84) == 0) return kOk;
  DibRule rule;
  rule.rle = Rle::Refused;
  const Fault f = CheckDibAt(r, 84, r.U32(80), rule);
  if (f != kOk) return f;
  Dib dib;
  ReadDib(r.Slice({r.U32(84), r.U32(88)}), Rle::Refused, dib);
  return r.U32(96) <= DibBitsBytes(dib, Magnitude(dib.height)) ? kOk : Fault::BadRecordBitmap;
}

// A monochrome brush: the player reads the first two colours as RGB to
// tell black-and-white bitmaps, or takes a 1-bit bitmap without colours.
Fault CheckMonoBrush(ByteView r) {
  const std::uint32_t usage = r.U32(12);
  if (usage != kDibPalMono) {
    const Fault f = CheckDibAt(r, 16, usage);
    if (f != kOk) return f;
    Dib dib;
    const ByteView info = r.Slice({r.U32(16), r.U32(20)});
    ReadDib(info, Rle::Allowed, dib);
    if (dib.bitCount == 1 && !info.Has(0, std::uint64_t{dib.headerSize} + (dib.headerSize == kCoreHeaderSize ? 6 : 8))) {
      return Fault::BadRecordBitmap;
    }
    return kOk;
  }
  const std::uint64_t infoOffset = r.U32(16), infoSize = r.U32(20);
  const std::uint64_t bitsOffset = r.U32(24), bitsSize = r.U32(28);
  if (!r.Has(infoOffset, infoSize) || !r.Has(bitsOffset, bitsSize)) return Fault::RecordFieldsOutside;
  Dib dib;
  const ByteView info = r.Slice({infoOffset, infoSize});
  // The player reads this header as a 40-byte one.
  if (!ReadDib(info, Rle::Refused, dib) || dib.headerSize == kCoreHeaderSize || dib.bitCount != 1) {
    return Fault::BadRecordBitmap;
  }
  return bitsSize >= DibBitsBytes(dib, Magnitude(dib.height)) ? kOk : Fault::BadRecordBitmap;
}

// The brush's bitmap is packed from its two parts before it is made.
Fault CheckDibPatternBrush(ByteView r) {
  const std::uint64_t infoOffset = r.U32(16), infoSize = r.U32(20);
  const std::uint64_t bitsOffset = r.U32(24), bitsSize = r.U32(28);
  if (!r.Has(infoOffset, infoSize) || !r.Has(bitsOffset, bitsSize)) return Fault::RecordFieldsOutside;
  DibRule rule;
  rule.rle = Rle::Refused;
  const ByteView info = r.Slice({infoOffset, infoSize});
  return CheckSplitDib(info, info,
                       r.Slice({bitsOffset, bitsSize}),
                       r.U32(12), rule);
}

// Vertices of 16 bytes from 36, then rectangles (two indexes) or
// triangles (three), each index naming a vertex.
Fault CheckGradient(ByteView r) {
  const std::uint64_t vertices = r.U32(24);
  const std::uint64_t shapes = r.U32(28);
  const std::uint32_t mode = r.U32(32);
  if (mode > 2) return Fault::BadRecordValue;
  const std::uint64_t corners = mode == 2 ? 3 : 2;
  const std::uint64_t mesh = 36 + vertices * 16;
  if (!Holds(r, 36, vertices, 16) || !Holds(r, mesh, shapes, corners * 4)) return Fault::RecordFieldsOutside;
  for (std::uint64_t i = 0; i < shapes * corners; ++i) {
    if (r.U32(mesh + i * 4) >= vertices) return Fault::BadRecordValue;
  }
  return kOk;
}

bool HasTerminator16(ByteView r, std::size_t at, std::size_t chars) {
  for (std::size_t i = 0; i < chars; ++i) {
    if (r.U16(at + i * 2) == 0) return true;
  }
  return false;
}

// What the header record gives the offsets of: its description and the
// pixel format, each inside the header record; and a handle table with at
// least the metafile's own entry.
Fault CheckHeader(ByteView r, std::uint32_t& handles) {
  handles = r.U16(56);
  if (handles == 0) return Fault::BadObjectIndex;
  const std::uint64_t descriptionChars = r.U32(60);
  if (descriptionChars != 0 && !Holds(r, r.U32(64), descriptionChars, 2)) return Fault::RecordFieldsOutside;
  if (r.size >= 100) {
    const std::uint64_t formatSize = r.U32(88);
    if (formatSize != 0 && !r.Has(r.U32(92), formatSize)) return Fault::RecordFieldsOutside;
  }
  return kOk;
}

// The palette carried by the end-of-file record.
Fault CheckEof(ByteView r) {
  const std::uint64_t entries = r.U32(8);
  if (entries != 0 && !Holds(r, r.U32(12), entries, 4)) return Fault::RecordFieldsOutside;
  return kOk;
}

// Data of the size at sizeAt, from dataAt.
Fault CheckData(ByteView r, std::size_t sizeAt, std::uint64_t dataAt) {
  return r.Has(dataAt, r.U32(sizeAt)) ? kOk : Fault::RecordFieldsOutside;
}

Fault CheckEnhancedRecord(ByteView r, std::uint32_t handles) {
  const std::uint32_t type = r.U32(0);
  if (r.size < EnhancedFixedSize(type)) return Fault::RecordFieldsOutside;
  switch (type) {
    case kEmrPolyBezier: case kEmrPolygon: case kEmrPolyline: case kEmrPolyBezierTo: case kEmrPolylineTo:
      return CheckPoints(r, 8);
    case kEmrPolyBezier16: case kEmrPolygon16: case kEmrPolyline16: case kEmrPolyBezierTo16: case kEmrPolylineTo16:
      return CheckPoints(r, 4);
    case kEmrPolyPolyline: case kEmrPolyPolygon:
      return CheckPolyPoints(r, 8);
    case kEmrPolyPolyline16: case kEmrPolyPolygon16:
      return CheckPolyPoints(r, 4);
    case kEmrPolyDraw:
      return CheckPolyDraw(r, 8);
    case kEmrPolyDraw16:
      return CheckPolyDraw(r, 4);
    case kEmrExtTextOutA:
      return CheckText(r, 36, 1, true);
    case kEmrExtTextOutW:
      return CheckText(r, 36, 2, true);
    case kEmrPolyTextOutA:
      return CheckPolyText(r, 1);
    case kEmrPolyTextOutW:
      return CheckPolyText(r, 2);
    case kEmrSmallTextOut:
      return CheckSmallText(r);

    case kEmrSelectObject: case kEmrSelectPalette:
      return CheckSelectable(r.U32(8), handles);
    case kEmrCreatePen:
      if (!IsDrawablePenWidth(r.I32(16))) return Fault::BadRecordValue;
      return CheckSlot(r.U32(8), handles);
    case kEmrDeleteObject: case kEmrSetPaletteEntries: case kEmrResizePalette: case kEmrSetColorSpace:
    case kEmrDeleteColorSpace: case kEmrColorCorrectPalette: case kEmrCreateColorSpace:
    case kEmrCreateColorSpaceW:
      if (type == kEmrSetPaletteEntries && !Holds(r, 20, r.U32(16), 4)) return Fault::RecordFieldsOutside;
      if (type == kEmrCreateColorSpaceW && !r.Has(608, r.U32(604))) return Fault::RecordFieldsOutside;
      return CheckSlot(r.U32(8), handles);
    case kEmrCreateBrushIndirect:
      if (!IsPlainBrushStyle(r.U32(12))) return Fault::BadRecordValue;
      return CheckSlot(r.U32(8), handles);
    case kEmrExtCreatePen:
      if (!IsPlainBrushStyle(r.U32(36)) || !IsDrawablePenWidth(r.I32(32))) return Fault::BadRecordValue;
      if (!Holds(r, 52, r.U32(48), 4)) return Fault::RecordFieldsOutside;
      return CheckSlot(r.U32(8), handles);
    case kEmrExtCreateFontIndirectW:
      if (!HasTerminator16(r, 12 + 28, 32)) return Fault::BadRecordValue;
      return CheckSlot(r.U32(8), handles);
    case kEmrCreatePalette:
      if (!Holds(r, 16, r.U16(14), 4)) return Fault::RecordFieldsOutside;
      return CheckSlot(r.U32(8), handles);
    case kEmrCreateMonoBrush: {
      const Fault f = CheckMonoBrush(r);
      return f != kOk ? f : CheckSlot(r.U32(8), handles);
    }
    case kEmrCreateDibPatternBrushPt: {
      const Fault f = CheckDibPatternBrush(r);
      return f != kOk ? f : CheckSlot(r.U32(8), handles);
    }

    case kEmrFillRgn: case kEmrFrameRgn: {
      const Fault f = CheckRegion(r, type == kEmrFillRgn ? 32 : 40, r.U32(24));
      return f != kOk ? f : CheckSlot(r.U32(28), handles);
    }
    case kEmrInvertRgn: case kEmrPaintRgn:
      return CheckRegion(r, 28, r.U32(24));
    case kEmrExtSelectClipRgn:
      return CheckClipRegion(r);

    case kEmrBitBlt: case kEmrStretchBlt: case kEmrTransparentBlt:
      return CheckBltSource(r);
    case kEmrAlphaBlend:
      return CheckAlphaBlend(r);
    case kEmrMaskBlt: {
      // The player makes both bitmaps, present or not.
      const Fault f = CheckDibAt(r, 84, r.U32(80));
      return f != kOk ? f : CheckDibAt(r, 112, r.U32(108));
    }
    case kEmrPlgBlt: {
      const Fault f = CheckDibAt(r, 96, r.U32(92));
      return f != kOk ? f : CheckDibAt(r, 124, r.U32(120));
    }
    case kEmrSetDiBitsToDevice: {
      DibRule rule;
      rule.scans = r.U32(72);
      return CheckDibAt(r, 48, r.U32(64), rule);
    }
    case kEmrStretchDiBits:
      return CheckDibAt(r, 48, r.U32(64));
    case kEmrGradientFill:
      return CheckGradient(r);

    case kEmrGdiComment: case kEmrGlsRecord:
      return CheckData(r, 8, 12);
    case kEmrGlsBoundedRecord:
      return CheckData(r, 24, 28);
    case kEmrDrawEscape: case kEmrExtEscape:
      return CheckData(r, 12, 16);
    case kEmrNamedEscape:
      return r.Has(20, std::uint64_t{r.U32(12)} + r.U32(16)) ? kOk : Fault::RecordFieldsOutside;
    case kEmrSetIcmProfileA: case kEmrSetIcmProfileW:
      return r.Has(20, std::uint64_t{r.U32(12)} + r.U32(16)) ? kOk : Fault::RecordFieldsOutside;
    case kEmrColorMatchToTargetW:
      return r.Has(24, std::uint64_t{r.U32(16)} + r.U32(20)) ? kOk : Fault::RecordFieldsOutside;
    case kEmrSetLinkedUfis:
      return Holds(r, 12, std::uint64_t{r.U32(8)} + 1, 8) ? kOk : Fault::RecordFieldsOutside;
    case kEmrEof:
      return CheckEof(r);
    default:
      return kOk;
  }
}

// ---- Windows records ----

enum : std::uint16_t {
  kMetaSelectPalette = 0x0234, kMetaRealizePalette = 0x0035, kMetaSetPalEntries = 0x0037,
  kMetaAnimatePalette = 0x0436, kMetaCreatePalette = 0x00F7, kMetaDibCreatePatternBrush = 0x0142,
  kMetaCreatePatternBrush = 0x01F9, kMetaCreatePenIndirect = 0x02FA, kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC, kMetaCreateRegion = 0x06FF, kMetaDeleteObject = 0x01F0,
  kMetaSelectObject = 0x012D, kMetaInvertRegion = 0x012A, kMetaPaintRegion = 0x012B,
  kMetaSelectClipRegion = 0x012C, kMetaFillRegion = 0x0228, kMetaFrameRegion = 0x0429, kMetaTextOut = 0x0521,
  kMetaExtTextOut = 0x0A32, kMetaPolygon = 0x0324, kMetaPolyline = 0x0325, kMetaPolyPolygon = 0x0538,
  kMetaEscape = 0x0626, kMetaBitBlt = 0x0922, kMetaStretchBlt = 0x0B23, kMetaDibBitBlt = 0x0940,
  kMetaDibStretchBlt = 0x0B41, kMetaStretchDib = 0x0F43, kMetaSetDibToDev = 0x0D33,
};

// The 16-bit parameters each function's player reads at least.
std::uint32_t WindowsFixedParameters(std::uint16_t function) {
  switch (function) {
    case 0x0102: case 0x0103: case 0x0104: case 0x0105: case 0x0106: case 0x0107: case 0x0108:
    case 0x0127: case 0x012E: case 0x012A: case 0x012B: case 0x012C: case 0x012D: case 0x01F0: case 0x0234:
    case 0x0139: case kMetaTextOut: case kMetaPolygon: case kMetaPolyline: case kMetaPolyPolygon:
    case kMetaCreatePatternBrush:
      return 1;
    case 0x0201: case 0x0209: case 0x020A: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F:
    case 0x0211: case 0x0213: case 0x0214: case 0x0220: case 0x0228: case 0x0231:
    case kMetaCreatePalette: case kMetaSetPalEntries: case kMetaAnimatePalette: case kMetaEscape:
    case kMetaDibCreatePatternBrush:
      return 2;
    case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418: case 0x0419: case 0x041B: case 0x041F:
    case 0x0429: case kMetaCreateBrushIndirect: case kMetaExtTextOut:
      return 4;
    case 0x0548: case kMetaCreatePenIndirect:
      return 5;
    case 0x061C: case 0x061D:
      return 6;
    case 0x0817: case 0x081A: case 0x0830:
      return 8;
    case kMetaDibBitBlt: case kMetaSetDibToDev:
      return 9;
    case kMetaDibStretchBlt:
      return 10;
    case kMetaCreateRegion: case kMetaStretchDib:
      return 11;
    case kMetaBitBlt:
      return 12;
    case kMetaStretchBlt:
      return 15;
    default:
      return 0;
  }
}

constexpr std::size_t kParameters = 6;  // size and function before them

std::uint16_t Parameter(ByteView r, std::uint64_t index) {
  return r.U16(kParameters + index * 2);
}


Fault CheckIndex(std::uint32_t index, std::uint32_t slots) {
  return index < slots ? kOk : Fault::BadObjectIndex;
}

// The count, its string padded to whole words, then y and x.
Fault CheckTextOut(ByteView r) {
  const std::uint64_t chars = Parameter(r, 0);
  if (chars >= 0x8000) return Fault::BadRecordValue;  // read as signed by the player
  return Holds(r, kParameters, 1 + (chars + 1) / 2 + 2, 2) ? kOk : Fault::RecordFieldsOutside;
}

constexpr std::uint16_t kEtoOpaque = 0x0002;
constexpr std::uint16_t kEtoClipped = 0x0004;

// y, x, count, options, the rectangle when the options clip or fill, the
// string, and spacing values when the record is just long enough for them.
Fault CheckExtTextOut(ByteView r) {
  const std::uint64_t chars = Parameter(r, 2);
  const std::uint16_t options = Parameter(r, 3);
  const std::uint64_t text = kParameters + 8 + ((options & (kEtoOpaque | kEtoClipped)) != 0 ? 8 : 0);
  if (!r.Has(text, chars)) return Fault::RecordFieldsOutside;
  const std::uint64_t withSpacing = text + (chars + 1) / 2 * 2 + chars * 2;
  if (r.size == withSpacing && (options & kEtoPdy) != 0) return Fault::BadRecordValue;
  return kOk;
}

Fault CheckPolyPolygon(ByteView r) {
  const std::uint64_t polygons = Parameter(r, 0);
  if (!Holds(r, kParameters + 2, polygons, 2)) return Fault::RecordFieldsOutside;
  std::uint64_t points = 0;
  for (std::uint64_t i = 0; i < polygons; ++i) {
    const std::uint16_t count = Parameter(r, 1 + i);
    if (count >= 0x8000) return Fault::BadRecordValue;  // read as signed by the player
    points += count;
  }
  return Holds(r, kParameters + 2 + polygons * 2, points, 4) ? kOk : Fault::RecordFieldsOutside;
}

// Scan bands from parameter 11, as many as parameter 5 says: each a word
// count, top, bottom, that many words of left and right edges, and the
// count again.
Fault CheckRegionBands(ByteView r) {
  std::uint64_t at = kParameters + 22;
  const std::uint16_t bands = Parameter(r, 5);
  for (std::uint16_t band = 0; band < bands; ++band) {
    if (!r.Has(at, 2)) return Fault::RecordFieldsOutside;
    const std::uint64_t words = r.U16(at);
    if (words % 2 != 0) return Fault::BadRecordValue;
    if (!r.Has(at, (words + 4) * 2)) return Fault::RecordFieldsOutside;
    if (r.U16(at + (words + 3) * 2) != words) return Fault::BadRecordValue;
    at += (words + 4) * 2;
  }
  return kOk;
}

// A device-dependent bitmap, rows of whole words: the player makes it
// from width, height, planes and bits per pixel and reads its rows.
Fault CheckDeviceBitmap(ByteView r, std::uint64_t width, std::uint64_t height, std::uint32_t planes,
                        std::uint32_t bitCount, std::uint64_t bitsAt) {
  if (planes != 1 || !IsDibBitCount(bitCount) || width == 0 || height == 0) return Fault::BadRecordBitmap;
  if (DibImageBytes(width, height, bitCount) == 0) return Fault::BadRecordBitmap;
  const std::uint64_t rowBytes = (width * bitCount + 15) / 16 * 2;
  return r.Has(bitsAt, rowBytes * height) ? kOk : Fault::BadRecordBitmap;
}

// Style, then a 40-byte header: as a bitmap made from the header's size
// and its rows from parameter 24 (pattern), or a packed bitmap (DIB pattern).
// Other styles name an old bitmap object: its 32 bytes, then its rows.
Fault CheckPatternBrush(ByteView r) {
  constexpr std::uint16_t kBsPattern = 3, kBsDibPattern = 5;
  const std::uint16_t style = Parameter(r, 0);
  if (style == kBsDibPattern) {
    DibRule rule;
    rule.rle = Rle::Refused;
    return CheckPackedDib(From(r, kParameters + 4), Parameter(r, 1), rule);
  }
  if (style == kBsPattern) {
    const ByteView header = From(r, kParameters + 4);
    if (!header.Has(0, 40) || header.I32(4) <= 0 || header.I32(8) == 0) return Fault::BadRecordBitmap;
    return CheckDeviceBitmap(r, static_cast<std::uint64_t>(header.I32(4)), Magnitude(header.I32(8)), header.U16(12),
                             header.U16(14), kParameters + 48);
  }
  if (!r.Has(kParameters, 32)) return Fault::RecordFieldsOutside;
  return r.Has(kParameters + 32, std::uint64_t{Parameter(r, 3)} * Parameter(r, 2)) ? kOk
                                                                                    : Fault::RecordFieldsOutside;
}

// The face name, of at most 32 bytes with its terminating zero.
Fault CheckFont(ByteView r) {
  if (!r.Has(kParameters + 18, 32)) return Fault::RecordFieldsOutside;
  for (std::size_t i = 0; i < 32; ++i) {
    if (r.U8(kParameters + 18 + i) == 0) return kOk;
  }
  return Fault::BadRecordValue;
}

Fault CheckWindowsRecord(ByteView r, std::uint32_t slots) {
  const std::uint16_t function = r.U16(4);
  if (!Holds(r, kParameters, WindowsFixedParameters(function), 2)) return Fault::RecordFieldsOutside;
  switch (function) {
    case kMetaDeleteObject: case kMetaSelectObject: case kMetaInvertRegion: case kMetaPaintRegion:
      return CheckIndex(Parameter(r, 0), slots);
    case kMetaSelectClipRegion:
      return Parameter(r, 0) == 0 ? kOk : CheckIndex(Parameter(r, 0), slots);
    case kMetaFillRegion: {
      const Fault f = CheckIndex(Parameter(r, 0), slots);
      return f != kOk ? f : CheckIndex(Parameter(r, 1), slots);
    }
    case kMetaFrameRegion: {
      const Fault f = CheckIndex(Parameter(r, 2), slots);
      return f != kOk ? f : CheckIndex(Parameter(r, 3), slots);
    }
    case kMetaSelectPalette:
      return CheckIndex(Parameter(r, 0), slots);

    case kMetaTextOut:
      return CheckTextOut(r);
    case kMetaExtTextOut:
      return CheckExtTextOut(r);
    case kMetaPolygon: case kMetaPolyline:
      return Holds(r, kParameters + 2, Parameter(r, 0), 4) ? kOk : Fault::RecordFieldsOutside;
    case kMetaPolyPolygon:
      return CheckPolyPolygon(r);
    case kMetaEscape:
      return r.Has(kParameters + 4, Parameter(r, 1)) ? kOk : Fault::RecordFieldsOutside;
    case kMetaCreatePalette: case kMetaSetPalEntries: case kMetaAnimatePalette:
      return Holds(r, kParameters + 4, Parameter(r, 1), 4) ? kOk : Fault::RecordFieldsOutside;
    case kMetaCreateRegion:
      return CheckRegionBands(r);
    case kMetaCreateBrushIndirect:
      return IsPlainBrushStyle(Parameter(r, 0)) ? kOk : Fault::BadRecordValue;
    case kMetaCreateFontIndirect:
      return CheckFont(r);
    case kMetaCreatePatternBrush:
      return CheckPatternBrush(r);
    case kMetaDibCreatePatternBrush: {
      DibRule rule;
      rule.rle = Rle::Refused;
      return CheckPackedDib(From(r, kParameters + 4), Parameter(r, 1), rule);
    }

    case kMetaBitBlt:
      return CheckDeviceBitmap(r, Parameter(r, 7), Parameter(r, 8), Parameter(r, 10), Parameter(r, 11),
                               kParameters + 24);
    case kMetaStretchBlt:
      return CheckDeviceBitmap(r, Parameter(r, 10), Parameter(r, 11), Parameter(r, 13), Parameter(r, 14),
                               kParameters + 30);
    case kMetaDibBitBlt:
      // Without a bitmap the record is 12 words, a pattern fill.
      if (r.size <= 24) return kOk;
      return CheckPackedDib(From(r, kParameters + 16), kDibRgbColours);
    case kMetaDibStretchBlt:
      return CheckPackedDib(From(r, kParameters + 20), kDibRgbColours);
    case kMetaStretchDib:
      return CheckPackedDib(From(r, kParameters + 22), Parameter(r, 2));
    case kMetaSetDibToDev: {
      DibRule rule;
      rule.scans = Parameter(r, 1);
      return CheckPackedDib(From(r, kParameters + 18), Parameter(r, 0), rule);
    }
    default:
      return kOk;
  }
}

}  // namespace

MetafileFault CheckEnhancedRecords(ByteView bits) noexcept {
  std::uint32_t handles = 0;
  std::size_t offset = 0;
  while (offset < bits.size) {
    const std::size_t size = bits.U32(offset + 4);
    const ByteView r = bits.Slice({offset, size});
    const Fault f = offset == 0 ? CheckHeader(r, handles) : CheckEnhancedRecord(r, handles);
    if (f != kOk) return f;
    offset += size;
  }
  return kOk;
}

MetafileFault CheckWindowsRecords(ByteView body, std::uint32_t objectSlots) noexcept {
  std::size_t offset = 18;
  while (offset < body.size) {
    const std::size_t size = std::uint64_t{body.U32(offset)} * 2;
    const ByteView r = body.Slice({offset, size});
    if (r.U16(4) == 0) return kOk;  // the end record
    const Fault f = CheckWindowsRecord(r, objectSlots);
    if (f != kOk) return f;
    offset += size;
  }
  return kOk;
}

}  // namespace formats
