/*
 * Checks a PNG's signature and header chunk, then follows the chunk lengths from one chunk to the
 * next until IEND or the file's end, decoding no chunk data but the picture's size.
 */
#include "formats/png_reader.h"

#include <cstring>

namespace formats {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kHeaderLength = 13;
// Length, type and CRC around each chunk's data.
constexpr std::uint64_t kChunkFrame = 12;
constexpr std::uint32_t kMaxSide = 0x7FFFFFFF;

std::uint32_t BigU32(ByteView view, std::uint64_t at) noexcept { return OrderedView{view, true}.U32(at); }

bool TypeIs(ByteView file, std::size_t chunk, const char* type) noexcept {
  return file.Has(chunk + 4, 4) && std::memcmp(file.data + chunk + 4, type, 4) == 0;
}

}  // namespace

PngInfo ReadPng(ByteView file) noexcept {
  PngInfo info;
  if (!file.Has(0, sizeof kSignature) || std::memcmp(file.data, kSignature, sizeof kSignature) != 0)
    return Fail(info, Status::Invalid, PngFault::NotPng);

  const std::size_t header = sizeof kSignature;
  if (!file.Has(header, kChunkFrame + kHeaderLength) || BigU32(file, header) != kHeaderLength ||
      !TypeIs(file, header, "IHDR"))
    return Fail(info, Status::Invalid, PngFault::NoHeader);
  // The data starts 8 bytes into the chunk, past length and type: width at file byte 16, height at
  // 20.
  info.width = BigU32(file, header + 8);
  info.height = BigU32(file, header + 12);
  if (info.width == 0 || info.height == 0 || info.width > kMaxSide || info.height > kMaxSide)
    return Fail(info, Status::Invalid, PngFault::BadSize);

  std::size_t at = header;
  while (at < file.size) {
    // Held in 64 bits, so adding the frame to a length near 2^32 cannot wrap.
    const std::uint64_t length = BigU32(file, at);
    // A length field cut short counts as a chunk running past the end.
    if (!file.Has(at, kChunkFrame + length))
      return Fail(info, Status::Invalid, PngFault::ChunkPastEnd);
    ++info.chunkCount;
    if (TypeIs(file, at, "IEND")) {
      info.hasEnd = true;
      break;
    }
    // Moves on at least 12 bytes, so the loop ends; from IHDR at 8, to 8 + 12 + 13 = 33.
    at += kChunkFrame + length;
  }
  return info;
}

}  // namespace formats
