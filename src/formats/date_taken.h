// When a photo was taken, for ordering photos: the DateTimeOriginal the
// EXIF reader finds (see exif_reader.h), in a JPEG file's APP1 "Exif"
// block, a PNG file's eXIf chunk before its image data or a TIFF file.
//
// Callers may give only the start of a file: where the way to the date
// goes on past the bytes given but within the file's size, the answer is
// NeedMore, so a caller reads a little of each of thousands of files and
// more only of the few that need it. A date that is blank, zero or out of
// range (as cameras write when their clock was never set) is no date.
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"
#include "formats/exif_reader.h"

namespace formats {

enum class Taken { Found, None, NeedMore };

// `head` is the first bytes of a file of fileSize bytes (all of it when
// the sizes are equal); the kind is told by its first bytes.
Taken DateTaken(ByteView head, std::uint64_t fileSize, ExifDateTime& at) noexcept;

}  // namespace formats
