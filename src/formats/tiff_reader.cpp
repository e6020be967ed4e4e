#include "formats/tiff_reader.h"

namespace formats {
namespace {

constexpr std::uint16_t kWidthTag = 256;
constexpr std::uint16_t kHeightTag = 257;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeLong8 = 16;
constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kTypeSignedLong = 9;

// The sizes that differ between classic TIFF and BigTIFF.
struct Layout {
  unsigned offsetSize;  // of the header's offset and of an entry's count and value
  unsigned countSize;   // of the directory's entry count
  unsigned entrySize;
};
constexpr Layout kClassic{4, 2, 12};
constexpr Layout kBig{8, 8, 20};

// An entry's value when it is one unsigned integer, held in the entry
// itself (left-aligned, as TIFF stores values shorter than the field);
// else 0. Decoders take no other count for a size either.
std::uint64_t SizeValue(const OrderedView& in, const Layout& layout, std::uint64_t entry) noexcept {
  const std::uint64_t type = in.Read(entry + 2, 2);
  if (in.Read(entry + 4, layout.offsetSize) != 1) return 0;
  const std::uint64_t value = entry + 4 + layout.offsetSize;
  if (type == kTypeShort) return in.Read(value, 2);
  if (type == kTypeLong) return in.Read(value, 4);
  if (type == kTypeLong8 && layout.offsetSize == 8) return in.Read(value, 8);
  return 0;
}

}  // namespace

TiffInfo ReadTiff(ByteView file) noexcept {
  TiffInfo info;
  if (file.U8(0) == 'M' && file.U8(1) == 'M') info.bigEndian = true;
  else if (file.U8(0) != 'I' || file.U8(1) != 'I') return Fail(info, Status::Invalid, TiffFault::NotTiff);
  const OrderedView in{file, info.bigEndian};
  const std::uint64_t version = in.Read(2, 2);
  info.bigTiff = version == 43;
  if (version != 42 && !(info.bigTiff && in.Read(4, 2) == 8 && in.Read(6, 2) == 0))
    return Fail(info, Status::Invalid, TiffFault::NotTiff);
  const Layout& layout = info.bigTiff ? kBig : kClassic;
  const std::uint64_t headerSize = 4 + (info.bigTiff ? 4 : 0) + layout.offsetSize;
  if (!file.Has(0, headerSize)) return Fail(info, Status::Invalid, TiffFault::NotTiff);

  // A directory inside the header would be read as its own entries.
  const std::uint64_t directory = in.Read(headerSize - layout.offsetSize, layout.offsetSize);
  if (directory < headerSize || !file.Has(directory, layout.countSize))
    return Fail(info, Status::Invalid, TiffFault::DirectoryOutside);
  info.entryCount = in.Read(directory, layout.countSize);
  const std::uint64_t entries = directory + layout.countSize;
  // Each factor below the file's size first, so that the product cannot wrap.
  if (info.entryCount > file.size || !file.Has(entries, info.entryCount * layout.entrySize))
    return Fail(info, Status::Invalid, TiffFault::DirectoryOutside);
  info.directory = {directory, layout.countSize + info.entryCount * layout.entrySize};

  bool haveWidth = false, haveHeight = false;
  for (std::uint64_t i = 0; i < info.entryCount && !(haveWidth && haveHeight); ++i) {
    const std::uint64_t entry = entries + i * layout.entrySize;
    const std::uint64_t tag = in.Read(entry, 2);
    if (tag == kWidthTag && !haveWidth) {
      info.width = SizeValue(in, layout, entry);
      haveWidth = true;
    } else if (tag == kHeightTag && !haveHeight) {
      info.height = SizeValue(in, layout, entry);
      haveHeight = true;
    }
  }
  if (info.width == 0 || info.height == 0) return Fail(info, Status::Invalid, TiffFault::NoSize);
  return info;
}

Orientation TiffPageOrientation(ByteView file, std::uint64_t page) noexcept {
  const TiffInfo first = ReadTiff(file);
  if (first.status != Status::Ok) return kAsStored;
  const OrderedView in{file, first.bigEndian};
  const Layout& layout = first.bigTiff ? kBig : kClassic;
  // A directory's entries, when they all lie inside the file; false else.
  auto entriesOf = [&](std::uint64_t directory, std::uint64_t& count) {
    if (!file.Has(directory, layout.countSize)) return false;
    count = in.Read(directory, layout.countSize);
    return count <= file.size && file.Has(directory + layout.countSize, count * layout.entrySize);
  };
  std::uint64_t directory = first.directory.offset, count = first.entryCount;
  // page links at most, so a chain that loops back ends all the same.
  for (std::uint64_t i = 0; i < page; ++i) {
    const std::uint64_t link = directory + layout.countSize + count * layout.entrySize;
    if (!file.Has(link, layout.offsetSize)) return kAsStored;
    directory = in.Read(link, layout.offsetSize);
    if (directory == 0 || !entriesOf(directory, count)) return kAsStored;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = directory + layout.countSize + i * layout.entrySize;
    if (in.Read(entry, 2) != kOrientationTag) continue;
    if (in.Read(entry + 4, layout.offsetSize) != 1) return kAsStored;
    const std::uint64_t type = in.Read(entry + 2, 2), at = entry + 4 + layout.offsetSize;
    std::uint64_t value = 0;
    if (type == kTypeShort) value = in.Read(at, 2);
    else if (type == kTypeLong || type == kTypeSignedLong) value = in.Read(at, 4);
    // A negative SLONG reads as a large value and falls out too.
    return value >= kAsStored && value <= kRotated270 ? static_cast<Orientation>(value) : kAsStored;
  }
  return kAsStored;
}

}  // namespace formats
