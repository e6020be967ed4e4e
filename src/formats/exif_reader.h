// The orientation a camera recorded: TIFF tag 0x0112 of the first image
// directory, found in a JPEG file's APP1 "Exif" block, a PNG file's eXIf
// chunk or a TIFF file itself, in either byte order.
//
// The tag counts when it holds one value, as a SHORT, a LONG or an SLONG.
// A picture without the tag, or with a block that is cut short, points
// outside itself or holds a value other than 1 to 8, is shown as stored:
// a broken block is never a reason to refuse the picture.
#pragma once

#include "formats/byte_reader.h"

namespace formats {

// The values of the tag: how the stored rows are to be turned for showing.
enum Orientation : int {
  kAsStored = 1,
  kMirrored = 2,        // left and right swapped
  kRotated180 = 3,
  kFlipped = 4,         // top and bottom swapped
  kTransposed = 5,      // mirrored, then turned a quarter anticlockwise
  kRotated90 = 6,       // a quarter clockwise
  kTransversed = 7,     // mirrored, then turned a quarter clockwise
  kRotated270 = 8,      // a quarter anticlockwise
};

// A TIFF structure ("II*\0" or "MM\0*" and its directories): the tag of
// the first directory only, so no chain of directories is ever followed.
Orientation TiffOrientation(ByteView tiff) noexcept;

// The first APP1 block that starts with "Exif\0\0", looked for among the
// markers before the first scan.
Orientation JpegOrientation(ByteView file) noexcept;

// The eXIf chunk, wherever it stands among the chunks.
Orientation PngOrientation(ByteView file) noexcept;

}  // namespace formats
