// Changing the orientation an Exif block says, in place: the block keeps
// its size and every other byte, so whatever else it holds stays valid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/exif_reader.h"

namespace formats {

// The orientation field of the first directory of a TIFF structure (as an
// Exif block holds it) set to o, in the field's own type and byte order.
// False, with nothing changed, when the structure has no such field where
// TiffOrientation would read one.
bool SetTiffOrientation(std::uint8_t* tiff, std::size_t size, Orientation o) noexcept;

// The same for an APP1 block's contents ("Exif\0\0" and the TIFF structure).
bool SetExifOrientation(std::uint8_t* app1, std::size_t size, Orientation o) noexcept;

}  // namespace formats
