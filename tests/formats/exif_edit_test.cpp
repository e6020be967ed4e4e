#include "formats/exif_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/exif_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// "Exif\0\0" and a TIFF structure of one directory: a first field of
// another tag, then the orientation field of the type given holding 6,
// then a last field; in either byte order.
Bytes ExifBlock(bool bigEndian, std::uint16_t type, bool withOrientation = true) {
  Bytes b{'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](std::uint16_t v) {
    if (bigEndian) b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * (bigEndian ? 3 - i : i))));
  };
  b.insert(b.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'} : std::initializer_list<std::uint8_t>{'I', 'I'});
  u16(42);
  u32(8);
  u16(3);
  u16(0x010F), u16(2), u32(4), b.insert(b.end(), {'a', 'b', 'c', 0});  // Make
  u16(withOrientation ? 0x0112 : 0x0131), u16(type), u32(1);
  if (type == 3) u16(6), u16(0x7777);
  else u32(6);
  u16(0x011A), u16(5), u32(1), u32(0x99);  // XResolution, pointing anywhere
  u32(0);
  return b;
}

formats::Orientation Read(const Bytes& block) {
  return formats::TiffOrientation({block.data() + 6, block.size() - 6});
}

TEST(ExifEdit, TheOrientationIsSetInItsOwnTypeAndOrderAndNoOtherByteMoves) {
  struct Case {
    const char* label;
    bool bigEndian;
    std::uint16_t type;
  } const cases[] = {{"little-endian SHORT", false, 3}, {"big-endian SHORT", true, 3},
                     {"little-endian LONG", false, 4},  {"big-endian SLONG", true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes block = ExifBlock(c.bigEndian, c.type);
    ASSERT_EQ(Read(block), formats::kRotated90);
    const Bytes before = block;
    ASSERT_TRUE(formats::SetExifOrientation(block.data(), block.size(), formats::kAsStored));
    EXPECT_EQ(Read(block), formats::kAsStored);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) changed += block[i] != before[i];
    EXPECT_EQ(changed, 1u) << "only the value's low byte: 6 becomes 1";
    ASSERT_TRUE(formats::SetExifOrientation(block.data(), block.size(), formats::kRotated270));
    EXPECT_EQ(Read(block), formats::kRotated270);
  }
}

TEST(ExifEdit, ABlockWithNothingToSetIsLeftAlone) {
  struct Case {
    const char* label;
    Bytes block;
  } cases[] = {
      {"no orientation field", ExifBlock(false, 3, false)},
      {"the field of another type", ExifBlock(false, 2)},
      {"not Exif", [] { Bytes b = ExifBlock(false, 3); b[0] = 'X'; return b; }()},
      {"cut inside the field", [] { Bytes b = ExifBlock(true, 3); b.resize(6 + 8 + 2 + 12 + 6); return b; }()},
      {"a directory past the end", [] { Bytes b = ExifBlock(false, 3); b[6 + 4] = 0xF0; return b; }()},
      {"too short for a header", Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes before = c.block;
    EXPECT_FALSE(formats::SetExifOrientation(c.block.data(), c.block.size(), formats::kAsStored));
    EXPECT_EQ(c.block, before);
  }
}

}  // namespace
