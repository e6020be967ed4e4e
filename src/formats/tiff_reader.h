// The TIFF file's header and first image directory, checked before the
// system's decoder sees the file: the byte order, the version (classic, or
// BigTIFF with 64-bit offsets), a first directory that lies inside the
// file, and the first page's width and height from it.
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"
#include "formats/exif_reader.h"

namespace formats {

enum class TiffFault {
  None,
  NotTiff,           // neither "II" nor "MM" with version 42, or 43 with 8-byte offsets
  DirectoryOutside,  // the first directory's count or entries lie outside the file
  NoSize,            // no usable width or height entry, or one that is 0
};

struct TiffInfo {
  Status status = Status::Ok;  // Ok or Invalid
  TiffFault fault = TiffFault::None;
  bool bigEndian = false;
  bool bigTiff = false;
  // The first directory's count and entries (its link to the next is not
  // needed: the first page is all that is shown).
  ByteRange directory;
  std::uint64_t entryCount = 0;
  // The first page, from tags 256 and 257 (one SHORT or LONG, or LONG8 in
  // BigTIFF; the first entry of each counts).
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Never throws and never reads outside file.
TiffInfo ReadTiff(ByteView file) noexcept;

// The orientation tag of a page's own directory (0 the first), reached by
// the links from one directory to the next, classic or BigTIFF; the tag
// counts as in TiffOrientation. As stored when the first directory is not
// sound, or the page's directory, a link to it or its tag is missing or
// lies outside the file. Never reads outside file.
Orientation TiffPageOrientation(ByteView file, std::uint64_t page) noexcept;

}  // namespace formats
