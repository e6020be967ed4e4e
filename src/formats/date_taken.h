// When a photo was taken: DateTimeOriginal (tag 0x9003) of the Exif
// directory that the first image directory points to (tag 0x8769), in a
// JPEG file's APP1 "Exif" block, a PNG file's eXIf chunk or a TIFF file,
// in either byte order. The camera's own clock, with no time zone.
//
// Callers may give only the start of a file: where the structure goes on
// past the bytes given but within the file's size, the answer is NeedMore,
// so a caller reads a little of each of thousands of files and more only
// of the few that need it. A date that is blank, zero or out of range (as
// cameras write when their clock was never set) is no date.
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

struct TakenAt {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const TakenAt& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second;
  }
};

enum class Taken { Found, None, NeedMore };

// `head` is the first bytes of a file of fileSize bytes (all of it when
// the sizes are equal); the kind is told by its first bytes.
Taken DateTaken(ByteView head, std::uint64_t fileSize, TakenAt& at) noexcept;

}  // namespace formats
