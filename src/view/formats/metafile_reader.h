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
};

constexpr std::uint32_t kEnhancedHeaderSize = 100;
constexpr std::uint32_t kPlaceableHeaderSize = 22;

// screenPixelsPerInch sizes a placeable metafile; 0 or less counts as 96.
MetafileInfo ReadMetafile(ByteView file, std::int32_t screenPixelsPerInch) noexcept;

}  // namespace formats
