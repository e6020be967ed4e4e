// How the reader tests print and compare the readers' own types.
#pragma once

#include <ostream>

#include "formats/byte_reader.h"

namespace formats {

inline void PrintTo(Status status, std::ostream* out) {
  static const char* const names[] = {"Ok", "ReadError", "Invalid"};
  *out << names[static_cast<int>(status)];
}

inline void PrintTo(ByteRange range, std::ostream* out) {
  *out << "{offset " << range.offset << ", size " << range.size << "}";
}

inline bool operator==(ByteRange a, ByteRange b) { return a.offset == b.offset && a.size == b.size; }

}  // namespace formats
