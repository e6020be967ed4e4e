// The metafile (.emf, .wmf) reader. The content decides the form: an
// enhanced metafile, else a placeable Windows metafile, else nothing we read.
//
// Sizes in pixels are rounded to nearest, halves away from zero, as MulDiv
// rounds; a negative extent is an impossible size (Invalid).
//
// Enhanced: width = frame width (0.01 mm) x device pixels / (device mm x 100),
// the device being the reference device recorded in the header, and the same
// for the height. A metafile recorded with a frame computed from its own
// reference device (frame = pixels x mm x 100 / device pixels) comes back at
// exactly that many pixels, whatever the reference's resolution.
//
// Placeable: width = (right - left) x screen pixels per inch / units per inch,
// with 0 units per inch read as 96.
//
// The system's metafile players trust the record framing (a record of size 0
// loops forever, one that reaches past the end is read past it), so both
// forms have every record walked here before any byte goes to the system.
// Enhanced: the records tile the total size exactly, each at least 8 bytes
// and a multiple of 4, the header record first and whole, as many records as
// the header declares, an end-of-file record last. Windows (the body behind
// the placeable header): a header of 9 words whose declared size lies inside
// the file, then records of at least 3 words inside the file up to an end
// record. Then every record's contents are checked against the record
// (metafile_records.h).
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

enum class MetafileKind { None, Enhanced, Placeable };

enum class MetafileFault {
  None,
  EnhancedSizeBelowHeader,  // Invalid: the total size is below the 100-byte header
  EnhancedCutShort,         // ReadError: the file ends before the total size
  BadReferenceDevice,       // Invalid: reference pixels or millimetres not above 0
  NotPlaceable,             // Invalid: under 22 bytes, or the key is wrong
  BadChecksum,              // Invalid: placeable header checksum does not match
  NegativeExtent,           // Invalid: frame or bounding box right < left or bottom < top
  TooLarge,                 // Invalid: a size in pixels above 2^31 - 1
  // Framing, both forms unless named.
  BadHeaderRecord,          // Invalid: enhanced header record below 88 bytes; Windows header cut or not 9 words
  DeclaredSizeOutside,      // Invalid: the Windows header's size reaches past the file
  RecordTooSmall,           // Invalid: a record below 8 bytes (enhanced) or 3 words (Windows)
  RecordMisaligned,         // Invalid: an enhanced record size that is not a multiple of 4
  RecordOutside,            // Invalid: a record reaching past the total size or the file
  WrongRecordCount,         // Invalid: enhanced records not as many as the header declares
  NoEndRecord,              // Invalid: the last record is not the end-of-file (end) record
  // Contents, both forms (see metafile_records.h).
  RecordFieldsOutside,      // Invalid: fixed fields, or the points, strings, spacing, colours, rectangles or
                            // data a record gives the count or offset of, reach past the record
  BadRecordBitmap,          // Invalid: a bitmap GDI would not draw as given, or with fewer bits than it says
  BadObjectIndex,           // Invalid: an object index outside the player's table, or an enhanced table
                            // without the metafile's own entry
  BadRecordValue,           // Invalid: a value the player would misread: a pattern brush by handle or
                            // address, more points drawn than given, a vertex index past the vertices, a
                            // region band that does not close, a face name without its end
};

struct MetafileRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct MetafileInfo {
  Status status = Status::Ok;
  MetafileFault fault = MetafileFault::None;
  MetafileKind kind = MetafileKind::None;
  // Enhanced: the whole metafile, its total size from the start of the file,
  // for SetEnhMetaFileBits. Placeable: the body after the 22-byte header, for
  // SetWinMetaFileBits or SetMetaFileBitsEx.
  ByteRange bits;
  std::int32_t width = 0;   // pixels
  std::int32_t height = 0;

  // Enhanced only.
  MetafileRect frame;               // 0.01 mm
  std::int32_t devicePixelsX = 0;   // the reference device
  std::int32_t devicePixelsY = 0;
  std::int32_t deviceMillimetresX = 0;
  std::int32_t deviceMillimetresY = 0;

  // Placeable only.
  MetafileRect box;                 // in units of unitsPerInch
  std::uint16_t unitsPerInch = 0;   // a stored 0 is given as 96
  // The object table the body's player needs: its header's count, or the
  // number of records that create objects when that is more (up to 65535).
  // A player whose table is too small never frees the objects that do not fit.
  std::uint16_t objectSlots = 0;
};

constexpr std::uint32_t kEnhancedHeaderSize = 100;
constexpr std::uint32_t kPlaceableHeaderSize = 22;

// screenPixelsPerInch sizes a placeable metafile; 0 or less counts as 96.
MetafileInfo ReadMetafile(ByteView file, std::int32_t screenPixelsPerInch) noexcept;

}  // namespace formats
