// What a camera recorded about a photo: the orientation (TIFF tag 0x0112
// of the first image directory) and, from the same directory and the Exif
// directory it points to, the camera's make and model, when the photo was
// taken, and the exposure, aperture, ISO speed and focal length. Found in
// a JPEG file's APP1 "Exif" block, a PNG file's eXIf chunk or a TIFF file
// itself, in either byte order.
//
// The orientation counts when it holds one value, as a SHORT, a LONG or an
// SLONG. A picture without the tag, or with a block that is cut short,
// points outside itself or holds a value other than 1 to 8, is shown as
// stored: a broken block is never a reason to refuse the picture. The
// other facts are each taken only when their entry is whole, of the type
// cameras write, and sane; a broken one is left unknown, the rest stand.
// Only the first directory and the one Exif directory it names are read:
// no chain of directories is followed, so no loop of links can hold the
// reader. Nothing here throws or allocates.
#pragma once

#include <cstdint>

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

// A fraction as recorded; unknown when absent, or when its denominator is 0.
struct ExifRational {
  std::uint32_t num = 0, den = 0;
  bool Known() const { return den != 0; }
  double Value() const { return Known() ? static_cast<double>(num) / den : 0; }
};

// DateTimeOriginal: the camera's local time, without a zone. Unknown
// (all 0) when the text is not a real "YYYY:MM:DD HH:MM:SS" (some writers
// put "-" between the date's parts or "T" before the time): cameras whose
// clock was never set write blanks or zeros.
struct ExifDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool Known() const { return year != 0; }
  // One number that orders the times: YYYYMMDDhhmmss; 0 when unknown.
  std::uint64_t Key() const;
  bool operator==(const ExifDateTime& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second;
  }
};

// Make and Model hold up to this many characters less one, printable
// ASCII (any other byte becomes '?'), trailing spaces dropped, ended by 0.
constexpr std::size_t kExifTextSize = 64;

struct ExifFacts {
  Orientation orientation = kAsStored;
  char make[kExifTextSize] = {};
  char model[kExifTextSize] = {};
  ExifDateTime taken;
  ExifRational exposure;     // seconds
  ExifRational fNumber;
  ExifRational focalLength;  // millimetres
  std::uint32_t iso = 0;     // 0: unknown
  // Whether anything besides the orientation is known.
  bool AnyPhotoFact() const;
};

// A TIFF structure ("II*\0" or "MM\0*" and its directories).
ExifFacts TiffExif(ByteView tiff) noexcept;
// The first APP1 block that starts with "Exif\0\0", looked for among the
// markers before the first scan.
ExifFacts JpegExif(ByteView file) noexcept;
// The eXIf chunk, wherever it stands among the chunks.
ExifFacts PngExif(ByteView file) noexcept;
// Whichever of the three the bytes start as; nothing known for others.
ExifFacts FileExif(ByteView file) noexcept;

// Where a file's TIFF structure lies (in its Exif block, or the file
// itself), when `head` may be only the first bytes of a file of fileSize
// bytes. A block that runs past the end of the file is cut: none.
struct ExifBlock {
  ByteView tiff;           // what the head holds of it
  std::uint64_t size = 0;  // all of it, in the file
  bool pastHead = false;   // looking for it ran past the head
};
// `afterPixels`: whether a PNG's eXIf chunk counts after its image data,
// which a reader of heads would have to read through to find none.
ExifBlock FindExifBlock(ByteView head, std::uint64_t fileSize, bool afterPixels) noexcept;
// TiffExif of the start of a structure; `takenNeeds` is where the way to
// DateTimeOriginal went past the bytes given (the end of the first range
// it lacked), 0 when it did not.
ExifFacts TiffExifOfStart(ByteView start, std::uint64_t& takenNeeds) noexcept;

// The orientation alone, as the facts above hold it.
Orientation TiffOrientation(ByteView tiff) noexcept;
Orientation JpegOrientation(ByteView file) noexcept;
Orientation PngOrientation(ByteView file) noexcept;

}  // namespace formats
