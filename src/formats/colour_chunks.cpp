/*
 * Walks a PNG's chunks and a TIFF's first directory for what they say of colour, without decoding
 * a pixel. Both go through OrderedView for byte order and test a range with Has before relying on
 * a length or offset the file gives. The PNG walk gathers flags and numbers as it goes, while the
 * TIFF one copies out the profile's bytes.
 */
#include "formats/colour_chunks.h"

#include <cstring>

#include "formats/tiff_reader.h"

namespace formats {

namespace {

constexpr std::size_t kSignatureLength = 8;
constexpr std::uint64_t kChunkFrame = 12;  // length, type and CRC
constexpr std::uint16_t kIccTag = 34675;

bool TypeIs(ByteView file, std::uint64_t chunk, const char* type) noexcept {
  return file.Has(chunk + 4, 4) && std::memcmp(file.data + chunk + 4, type, 4) == 0;
}

// The chunks store a value times 100000, so 45455 gives 0.45455.
double Hundredth(const OrderedView& in, std::uint64_t at) noexcept { return in.U32(at) / 100000.0; }

}  // namespace

PngColour ReadPngColour(ByteView file) noexcept {
  PngColour colour;
  const OrderedView in{file, true};
  // The signature is stepped over unread: the caller must already know this is a PNG.
  std::uint64_t at = kSignatureLength;
  while (file.Has(at, kChunkFrame)) {
    const std::uint64_t length = in.U32(at);
    // A chunk cut short by the end of the file stops the walk, but what earlier chunks said is
    // kept.
    if (!file.Has(at, kChunkFrame + length) || TypeIs(file, at, "IDAT") || TypeIs(file, at, "IEND")) break;
    const std::uint64_t data = at + 8;
    if (TypeIs(file, at, "sRGB") && length == 1) {
      colour.srgb = true;
    } else if (TypeIs(file, at, "iCCP")) {
      colour.hasIccp = true;
    } else if (TypeIs(file, at, "gAMA") && length == 4 && in.U32(data) != 0) {
      colour.hasGamma = true;
      colour.gamma = Hundredth(in, data);
    } else if (TypeIs(file, at, "cHRM") && length == 32) {
      colour.hasChromaticities = true;
      Chromaticities& c = colour.chromaticities;
      double* fields[] = {&c.whiteX, &c.whiteY, &c.redX, &c.redY, &c.greenX, &c.greenY, &c.blueX, &c.blueY};
      for (std::uint64_t i = 0; i < 8; ++i) *fields[i] = Hundredth(in, data + 4 * i);
    }
    at += kChunkFrame + length;
  }
  return colour;
}

std::vector<std::uint8_t> TiffIccProfile(ByteView file) {
  const TiffInfo info = ReadTiff(file);
  if (info.status != Status::Ok) return {};
  const OrderedView in{file, info.bigEndian};
  // An entry is tag, type, count and value: 2 + 2 + 4 + 4 = 12 bytes, or 2 + 2 + 8 + 8 = 20 in a
  // BigTIFF.
  const unsigned offsetSize = info.bigTiff ? 8 : 4;
  const std::uint64_t entrySize = info.bigTiff ? 20 : 12;
  const std::uint64_t entries = info.directory.offset + (info.bigTiff ? 8 : 2);
  for (std::uint64_t i = 0; i < info.entryCount; ++i) {
    const std::uint64_t entry = entries + i * entrySize;
    if (in.Read(entry, 2) != kIccTag) continue;
    const std::uint64_t type = in.Read(entry + 2, 2);
    const std::uint64_t count = in.Read(entry + 4, offsetSize);
    // UNDEFINED or BYTE: one byte a unit. A short profile is no profile.
    if ((type != 7 && type != 1) || count < 132) return {};
    // At 132 bytes or more the value cannot fit in the entry, so this field is an offset.
    const std::uint64_t at = in.Read(entry + 4 + offsetSize, offsetSize);
    if (!file.Has(at, count)) return {};
    return std::vector<std::uint8_t>(file.data + at, file.data + at + count);
  }
  return {};
}

}  // namespace formats
