/*
 * Reads an icon file's directory and picks the image that best suits a wanted size and colour
 * depth. ReadIconDirectory checks the header and the room for the entries, then counts those whose
 * image can be used. ReadIconEntry decodes one entry from the file bytes on each call, and the
 * directory keeps the view rather than a list of entries, so those bytes must outlive it.
 * ChooseIconEntry reads the entries again and keeps the best according to Better.
 */
#include "formats/ico_reader.h"

#include <cstring>

#include "formats/dib_geometry.h"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(ByteView image) {
  return image.Has(0, sizeof kPngSignature) && std::memcmp(image.data, kPngSignature, sizeof kPngSignature) == 0;
}

// The depth of a bitmap image whose header is sane and whose colour pixels
// fit in its bytes, else 0. Its height counts the colour and the AND rows.
std::uint16_t BitmapImageDepth(ByteView image) {
  if (!image.Has(0, kBitmapHeaderSize)) return 0;
  const std::uint32_t headerSize = image.U32(0);
  const std::int32_t width = image.I32(4);
  const std::int32_t height = image.I32(8);
  const std::uint16_t bitCount = image.U16(14);
  // Larger headers are accepted, and headerSize then tells where the colour table starts.
  if (headerSize < kBitmapHeaderSize || image.U16(12) != 1 || !IsDibBitCount(bitCount)) return 0;
  // A height below 2 would leave no colour row after the halving below.
  if (image.U32(16) != 0 || width <= 0 || height < 2) return 0;
  // A stored colour count of 0 means the default for the depth. The sum is done in 64 bits, so a
  // huge count fails the range check instead of wrapping round.
  const std::uint64_t colourBytes =
      std::uint64_t{image.U32(32) != 0 ? image.U32(32) : DefaultColourCount(bitCount)} * 4;
  const std::uint64_t pixelBytes =
      DibImageBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height / 2), bitCount);
  // A 32 by 32 image stores height 64, and 32 rows are measured here. The AND rows are not part of
  // the sum, so their absence does not refuse the image.
  if (pixelBytes == 0 || !image.Has(headerSize, colourBytes + pixelBytes)) return 0;
  return bitCount;
}

// One byte cannot hold 256, so the directory stores that side as 0.
std::uint32_t DirectorySide(std::uint8_t stored) { return stored != 0 ? stored : 256; }

// 0: exactly the desired size; 1: not larger in either direction; 2: larger.
int SizeClass(const IconEntry& entry, std::uint32_t desiredWidth, std::uint32_t desiredHeight) {
  if (entry.width == desiredWidth && entry.height == desiredHeight) return 0;
  return entry.width <= desiredWidth && entry.height <= desiredHeight ? 1 : 2;
}

// Orders by size class, then area, then depth. With 32 by 32 wanted, 24 beats both 16 and 48, and
// 48 beats 64 when nothing smaller exists. Equal entries give false, so neither counts as better.
bool Better(const IconEntry& a, const IconEntry& b, std::uint32_t desiredWidth, std::uint32_t desiredHeight,
            std::uint32_t screenBits) {
  const int classA = SizeClass(a, desiredWidth, desiredHeight);
  const int classB = SizeClass(b, desiredWidth, desiredHeight);
  if (classA != classB) return classA < classB;
  const std::uint64_t areaA = std::uint64_t{a.width} * a.height;
  const std::uint64_t areaB = std::uint64_t{b.width} * b.height;
  if (areaA != areaB) return classA == 1 ? areaA > areaB : areaA < areaB;
  const bool fitsA = a.bitsPerPixel <= screenBits;
  const bool fitsB = b.bitsPerPixel <= screenBits;
  // A depth the screen can show beats one it cannot. For a 16-bit screen, 8 beats 24; among depths
  // that fit the deepest wins, and among those that do not, the shallowest.
  if (fitsA != fitsB) return fitsA;
  return fitsA ? a.bitsPerPixel > b.bitsPerPixel : a.bitsPerPixel < b.bitsPerPixel;
}

}  // namespace

IconHeader ReadIconHeader(ByteView file) noexcept {
  IconHeader header;
  if (!file.Has(0, kHeaderSize)) {
    // A header cut short is a ReadError, whereas a whole header with a wrong type is Invalid; the
    // fields of the latter stay filled in.
    header.status = Status::ReadError;
    header.fault = IconFault::ShortHeader;
    return header;
  }
  header.reserved = file.U16(0);
  header.type = file.U16(2);
  header.count = file.U16(4);
  if (header.type != 0 && header.type != 1) {
    header.status = Status::Invalid;
    header.fault = IconFault::BadType;
  }
  return header;
}

IconDirectory ReadIconDirectory(ByteView file) noexcept {
  IconDirectory directory;
  directory.header = ReadIconHeader(file);
  directory.status = directory.header.status;
  directory.fault = directory.header.fault;
  if (directory.status != Status::Ok) return directory;

  // File and count must be set before the loop below, because ReadIconEntry works from them.
  directory.file = file;
  directory.count = directory.header.count;
  // Once this holds, each index below count has its 16 bytes inside the file.
  if (!file.Has(kHeaderSize, std::uint64_t{directory.count} * kEntrySize)) {
    directory.status = Status::ReadError;
    directory.fault = IconFault::ShortDirectory;
    return directory;
  }
  for (std::size_t i = 0; i < directory.count; ++i) {
    if (ReadIconEntry(directory, i).usable) ++directory.usableCount;
  }
  // A single usable image is enough for the directory to be Ok; broken entries beside it are only
  // left out of the count.
  if (directory.usableCount == 0) {
    directory.status = Status::Invalid;
    directory.fault = IconFault::NoImages;
  }
  return directory;
}

IconEntry ReadIconEntry(const IconDirectory& directory, std::size_t index) noexcept {
  IconEntry entry;
  const ByteView file = directory.file;
  // An index out of range gives an entry with nothing filled in.
  if (index >= directory.count) return entry;
  const std::size_t at = kHeaderSize + index * kEntrySize;
  if (!file.Has(at, kEntrySize)) return entry;

  entry.width = DirectorySide(file.U8(at));
  entry.height = DirectorySide(file.U8(at + 1));
  entry.colourCount = file.U8(at + 2);
  entry.planes = file.U16(at + 4);
  entry.bitCount = file.U16(at + 6);
  entry.bytesInRes = file.U32(at + 8);
  entry.imageOffset = file.U32(at + 12);

  // The directory's own fields are already filled, so an entry whose image lies outside the file
  // still reports them.
  entry.inFile = entry.bytesInRes != 0 && file.Has(entry.imageOffset, entry.bytesInRes);
  if (!entry.inFile) return entry;
  entry.image = {entry.imageOffset, entry.bytesInRes};
  // Checks from here on are bounded by the bytes the entry declares, not by the end of the file.
  const ByteView image = file.Slice(entry.image);
  entry.isPng = IsPng(image);
  if (entry.isPng) {
    // A PNG's depth is taken from the directory without opening the image; a stored 0 is treated
    // as 32.
    entry.bitsPerPixel = entry.bitCount != 0 ? entry.bitCount : 32;
    entry.usable = true;
    return entry;
  }
  const std::uint16_t depth = BitmapImageDepth(image);
  // For a bitmap the image's own header outranks the directory. When the bitmap is refused, the
  // directory's figure is still reported, but the entry is not usable.
  entry.bitsPerPixel = depth != 0 ? depth : entry.bitCount;
  entry.usable = depth != 0;
  return entry;
}

// Returns the position in the whole directory, unusable entries included, so the result can be
// passed to ReadIconEntry. It is -1 when the directory was refused.
int ChooseIconEntry(const IconDirectory& directory, std::uint32_t desiredWidth, std::uint32_t desiredHeight,
                    std::uint32_t screenBits) noexcept {
  if (directory.status != Status::Ok) return -1;
  int best = -1;
  IconEntry bestEntry;
  for (std::size_t i = 0; i < directory.count; ++i) {
    const IconEntry entry = ReadIconEntry(directory, i);
    if (!entry.usable) continue;
    // The first usable entry is taken without comparing, as bestEntry holds nothing yet. Later
    // ones must be strictly better, so among equals the earliest stays.
    if (best < 0 || Better(entry, bestEntry, desiredWidth, desiredHeight, screenBits)) {
      best = static_cast<int>(i);
      bestEntry = entry;
    }
  }
  return best;
}

}  // namespace formats
