// The PNG file's structure, checked before the system's decoder sees the
// file: the signature, the header chunk first, and a chain of chunks that
// stays inside the file. The picture's size comes from the header alone,
// so a size too large to hold is known before any pixel is decoded.
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

enum class PngFault {
  None,
  NotPng,        // no PNG signature
  NoHeader,      // the first chunk is not a 13-byte IHDR
  BadSize,       // width or height 0, or above 2^31 - 1
  ChunkPastEnd,  // a chunk runs past the end of the file
};

struct PngInfo {
  Status status = Status::Ok;  // Ok or Invalid
  PngFault fault = PngFault::None;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The chunks walked, IEND included when there is one: a file may end
  // after any whole chunk, and what follows IEND is not looked at.
  std::uint32_t chunkCount = 0;
  bool hasEnd = false;
};

// Never throws and never reads outside file.
PngInfo ReadPng(ByteView file) noexcept;

}  // namespace formats
