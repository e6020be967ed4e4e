/*
 * Runs the icon reader over icon files assembled in memory, following its stages: the six-byte
 * header, the directory with its entries, and the choice of one image for a wanted size and screen
 * depth. The header stage does not check the count against the file; the directory stage does, and
 * counts the entries that are usable. A file too short for its header or directory is a ReadError,
 * while a wrong type or a directory without a usable image is Invalid. Small helpers between the
 * tests spoil one thing in an otherwise good image.
 */
#include "formats/ico_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/ico.h"
#include "fixtures/png.h"
#include "printers.h"

namespace {

using formats::ByteRange;
using formats::IconFault;
using formats::Status;
using fixtures::BitmapEntry;
using fixtures::ByteWriter;
using fixtures::IconImageFields;
using fixtures::MakeIcon;
using fixtures::PngEntry;

TEST(IconHeader, StatusOfTheFirstSixBytes) {
  struct Case {
    const char* name;
    ByteWriter file;
    Status status;
    IconFault fault;
  };
  // The type is compared as a whole 16-bit value: 0x0101 has a low byte of 1 and is still refused.
  // Five bytes are a short header even though the type in them is good. Type 0 passes as well as
  // type 1.
  const Case cases[] = {
      {"Empty", ByteWriter(), Status::ReadError, IconFault::ShortHeader},
      {"FiveBytes", ByteWriter().U16(0).U16(1).U8(1), Status::ReadError, IconFault::ShortHeader},
      {"TypeZero", ByteWriter().U16(0).U16(0).U16(0), Status::Ok, IconFault::None},
      {"TypeOne", ByteWriter().U16(0).U16(1).U16(3), Status::Ok, IconFault::None},
      {"Cursor", ByteWriter().U16(0).U16(2).U16(1), Status::Invalid, IconFault::BadType},
      {"TypeHighByte", ByteWriter().U16(0).U16(0x0101).U16(1), Status::Invalid, IconFault::BadType},
      {"Text", ByteWriter().Text("Hello, world!\n"), Status::Invalid, IconFault::BadType},
  };
  for (const Case& c : cases) {
    const formats::IconHeader header = formats::ReadIconHeader(c.file.View());
    EXPECT_EQ(header.status, c.status) << c.name;
    EXPECT_EQ(header.fault, c.fault) << c.name;
  }
}

TEST(IconHeader, LoadingLooksNoFurtherThanTheHeader) {
  // Claims 5 images and holds none: fine until the icon is drawn.
  const formats::IconHeader header = formats::ReadIconHeader(ByteWriter().U16(7).U16(1).U16(5).View());
  EXPECT_EQ(header.status, Status::Ok);
  // A reserved field other than 0 is handed on as read and does not fail the header.
  EXPECT_EQ(header.reserved, 7);
  EXPECT_EQ(header.type, 1);
  EXPECT_EQ(header.count, 5);
}

// Makes the directory entry state another place and length for the image than the true ones, while
// the image data stays as it was.
IconImageFields WithOffset(IconImageFields e, std::size_t offset, std::size_t bytes) {
  e.offset = offset;
  e.bytesInRes = bytes;
  return e;
}

IconImageFields WithData(IconImageFields e, std::vector<std::uint8_t> data) {
  e.data = std::move(data);
  return e;
}

// Meant for shortening only: a size above the present one would pad the data with zeros.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> data, std::size_t size) {
  data.resize(size);
  return data;
}

TEST(IconDirectory, StatusOfTheDirectory) {
  struct Case {
    const char* name;
    ByteWriter file;
    Status status;
    IconFault fault;
    int usable;
  };
  // The directory needs 6 + 16 bytes for each entry counted, so two entries need 38 bytes and a
  // file of 30 is short. In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would
  // look like a place inside the file. A 16 x 16 image at 32 bits has 40 header bytes and 1024
  // colour bytes: with one colour byte missing it is unusable, but with only the mask missing it
  // is usable.
  const Case cases[] = {
      {"Short", ByteWriter().U16(0).U16(1), Status::ReadError, IconFault::ShortHeader, 0},
      {"BadType", ByteWriter().U16(0).U16(3).U16(0), Status::Invalid, IconFault::BadType, 0},
      {"CountZero", MakeIcon({}), Status::Invalid, IconFault::NoImages, 0},
      {"EntriesBeyondFile", MakeIcon({BitmapEntry(16, 4)}, 1, 2).Resize(6 + 16 + 8), Status::ReadError,
       IconFault::ShortDirectory, 0},
      {"CountAboveEntries", MakeIcon({}, 1, 65535), Status::ReadError, IconFault::ShortDirectory, 0},
      {"OneBitmap", MakeIcon({BitmapEntry(16, 4)}), Status::Ok, IconFault::None, 1},
      {"OnePng", MakeIcon({PngEntry(0)}), Status::Ok, IconFault::None, 1},
      {"ImageOutsideFile", MakeIcon({WithOffset(BitmapEntry(16, 4), 1000000, 100)}), Status::Invalid,
       IconFault::NoImages, 0},
      {"ImageEndWraps", MakeIcon({WithOffset(BitmapEntry(16, 4), 0xFFFFFFF0, 0x20)}), Status::Invalid,
       IconFault::NoImages, 0},
      {"ImageOfNoBytes", MakeIcon({WithOffset(BitmapEntry(16, 4), 22, 0)}), Status::Invalid,
       IconFault::NoImages, 0},
      {"ColourRowsCutShort",
       MakeIcon({WithData(BitmapEntry(16, 32), Truncated(fixtures::BitmapImage(16, 16, 32), 40 + 1023))}),
       Status::Invalid, IconFault::NoImages, 0},
      {"MaskRowsMissing",
       MakeIcon({WithData(BitmapEntry(16, 32), Truncated(fixtures::BitmapImage(16, 16, 32), 40 + 1024))}),
       Status::Ok, IconFault::None, 1},
      {"BadAndGood", MakeIcon({WithOffset(BitmapEntry(16, 4), 5000, 40), BitmapEntry(32, 8)}), Status::Ok,
       IconFault::None, 1},
  };
  for (const Case& c : cases) {
    const formats::IconDirectory directory = formats::ReadIconDirectory(c.file.View());
    EXPECT_EQ(directory.status, c.status) << c.name;
    EXPECT_EQ(directory.fault, c.fault) << c.name;
    // One usable image is enough for Ok, so the count is what shows that a bad entry beside it was
    // left out.
    EXPECT_EQ(directory.usableCount, c.usable) << c.name;
  }
}

// A bitmap image with one header field changed.
std::vector<std::uint8_t> BitmapWith(std::size_t offset, std::uint32_t value) {
  // Starts from a good image and overwrites four bytes, so only the field at that offset can be
  // the cause of a refusal. Offsets are those of the 40-byte bitmap header: 0 its size, 4 the
  // width, 8 the height, 16 the compression, 32 the colours used.
  ByteWriter image(fixtures::BitmapImage(16, 16, 8));
  image.PutU32(offset, value);
  return image.vector();
}

TEST(IconDirectory, BitmapImagesWithImpossibleHeadersAreNotUsable) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
  };
  // Planes and depth are neighbouring 16-bit fields, at 12 and 14. They are set with PutU16, since
  // a 32-bit write at 12 would change both.
  ByteWriter planes(fixtures::BitmapImage(16, 16, 8));
  planes.PutU16(12, 2);
  ByteWriter depth(fixtures::BitmapImage(16, 16, 8));
  depth.PutU16(14, 7);
  // In an icon the height covers the colour rows and the mask rows together, so a height of 1
  // leaves no whole row for the picture. The width 0xFFFFFFF0 is -16 as a signed number. The last
  // case is one byte short of a full header.
  const Case cases[] = {
      {"HeaderSizeBelow40", BitmapWith(0, 12)},
      {"HeaderSizeBeyondImage", BitmapWith(0, 100000)},
      {"WidthZero", BitmapWith(4, 0)},
      {"WidthNegative", BitmapWith(4, 0xFFFFFFF0)},
      {"HeightOne", BitmapWith(8, 1)},
      {"HugeSize", BitmapWith(4, 0x7FFFFFFF)},
      {"Compressed", BitmapWith(16, 1)},
      {"ColoursUsedHuge", BitmapWith(32, 0xFFFFFFFF)},
      {"Planes", planes.vector()},
      {"Depth", depth.vector()},
      {"TooShortForAHeader", Truncated(fixtures::BitmapImage(16, 16, 8), 39)},
  };
  for (const Case& c : cases) {
    const ByteWriter file = MakeIcon({WithData(BitmapEntry(16, 8), c.image)});
    const formats::IconDirectory directory = formats::ReadIconDirectory(file.View());
    EXPECT_EQ(directory.status, Status::Invalid) << c.name;
    const formats::IconEntry entry = formats::ReadIconEntry(directory, 0);
    // The two flags are separate: the bytes lie inside the file, so only the contents of the image
    // make the entry unusable.
    EXPECT_TRUE(entry.inFile) << c.name;
    EXPECT_FALSE(entry.usable) << c.name;
  }
}

TEST(IconDirectory, EntryFields) {
  // Side 0 in an entry stands for 256, as one byte cannot hold that number. The depth is left at 0
  // too, and the reader is expected to report 32 bits for the PNG.
  IconImageFields png = PngEntry(0, 0);
  IconImageFields bitmap = BitmapEntry(48, 0);  // depth left to the image header
  bitmap.data = fixtures::BitmapImage(48, 48, 24);
  bitmap.colourCount = 0;
  const ByteWriter file = MakeIcon({png, bitmap});
  const formats::IconDirectory directory = formats::ReadIconDirectory(file.View());
  ASSERT_EQ(directory.status, Status::Ok);
  ASSERT_EQ(directory.count, 2);

  const formats::IconEntry first = formats::ReadIconEntry(directory, 0);
  EXPECT_EQ(first.width, 256u);
  EXPECT_EQ(first.height, 256u);
  EXPECT_TRUE(first.isPng);
  EXPECT_TRUE(first.usable);
  EXPECT_EQ(first.bitsPerPixel, 32);
  // Two entries put the first image at 6 + 2 * 16 = 38, and the second follows it without a gap.
  EXPECT_EQ(first.image, (ByteRange{38, png.data.size()}));
  EXPECT_EQ(fixtures::BytesOf(file, first.image), png.data);

  const formats::IconEntry second = formats::ReadIconEntry(directory, 1);
  EXPECT_EQ(second.width, 48u);
  EXPECT_FALSE(second.isPng);
  EXPECT_TRUE(second.usable);
  // The entry's own field is reported unchanged as 0, while bitsPerPixel takes the 24 from the
  // bitmap header.
  EXPECT_EQ(second.bitCount, 0);
  EXPECT_EQ(second.bitsPerPixel, 24);
  EXPECT_EQ(second.image, (ByteRange{38 + png.data.size(), bitmap.data.size()}));

  // The valid indexes are 0 and 1. One past the end must give an unusable entry.
  EXPECT_FALSE(formats::ReadIconEntry(directory, 2).usable);
}

TEST(IconDirectory, PngIsKnownBySignatureOnly) {
  std::vector<std::uint8_t> almost = fixtures::PngHeaderOnly(32);
  // Changes one bit in the last of the eight signature bytes. The image is then no longer taken
  // for a PNG, and as it is no good bitmap either, the directory has nothing usable.
  almost[7] ^= 1;
  const ByteWriter file = MakeIcon({WithData(PngEntry(32), almost)});
  const formats::IconDirectory directory = formats::ReadIconDirectory(file.View());
  EXPECT_FALSE(formats::ReadIconEntry(directory, 0).isPng);
  EXPECT_EQ(directory.status, Status::Invalid);
}

struct Candidate {
  // As in the file's directory, 0 means 256.
  std::uint8_t side;
  std::uint16_t bitCount;
  bool png;
};

// Keeps the order of the candidates, so the index the chooser returns is also the position in the
// list.
ByteWriter IconOf(const std::vector<Candidate>& candidates) {
  std::vector<IconImageFields> images;
  for (const Candidate& c : candidates) {
    images.push_back(c.png ? PngEntry(c.side, c.bitCount) : BitmapEntry(c.side, c.bitCount));
  }
  return MakeIcon(images);
}

TEST(IconChooser, PicksBySizeThenDepth) {
  const std::vector<Candidate> usual = {
      {16, 4, false}, {32, 4, false}, {32, 32, false}, {48, 32, false}, {0, 32, true},
  };
  struct Case {
    const char* name;
    std::vector<Candidate> candidates;
    std::uint32_t desired;
    std::uint32_t screenBits;
    int expected;
  };
  // Size decides first: an exact match, otherwise the largest that is not larger, otherwise the
  // smallest. For 40 the 48 is too large, so 32 wins; for 8 nothing fits, so 16 does. Among images
  // of that size the deepest not above the screen's depth is taken: at 24 bits the 32-bit image is
  // passed over for the 4-bit one. If all are too deep, the shallowest wins, so 24 beats 32 on a
  // 16-bit screen.
  const Case cases[] = {
      {"ExactDeepest", usual, 32, 32, 2},
      {"ExactNotDeeperThanScreen", usual, 32, 24, 1},
      {"ExactOnEightBitScreen", usual, 32, 8, 1},
      {"LargestNotLarger", usual, 40, 32, 2},
      {"SmallestLargerWhenNoneFits", usual, 8, 32, 0},
      {"Png256", usual, 256, 32, 4},
      {"LargerThanAll", usual, 1000, 32, 4},
      {"SizeBeforeDepth", {{16, 32, false}, {32, 4, false}}, 32, 32, 1},
      {"AllTooDeepTakesShallowest", {{32, 32, false}, {32, 24, false}, {32, 32, false}}, 32, 16, 1},
      {"TieKeepsFirst", {{32, 8, false}, {32, 8, false}}, 32, 32, 0},
      {"ExactBeatsLargerArea", {{48, 32, false}, {16, 1, false}}, 16, 32, 1},
  };
  for (const Case& c : cases) {
    const ByteWriter file = IconOf(c.candidates);
    const formats::IconDirectory directory = formats::ReadIconDirectory(file.View());
    ASSERT_EQ(directory.status, Status::Ok) << c.name;
    EXPECT_EQ(formats::ChooseIconEntry(directory, c.desired, c.desired, c.screenBits), c.expected) << c.name;
  }
}

TEST(IconChooser, SkipsUnusableEntries) {
  const ByteWriter file = MakeIcon({WithOffset(BitmapEntry(32, 32), 900000, 64), BitmapEntry(16, 8)});
  const formats::IconDirectory directory = formats::ReadIconDirectory(file.View());
  ASSERT_EQ(directory.status, Status::Ok);
  // Entry 0 matches exactly but points outside the file. The answer is an index into the whole
  // directory, not into the usable entries, so it is 1.
  EXPECT_EQ(formats::ChooseIconEntry(directory, 32, 32, 32), 1);
}

TEST(IconChooser, NothingToChooseFromAFailedDirectory) {
  const formats::IconDirectory directory = formats::ReadIconDirectory(MakeIcon({}).View());
  // -1 is the answer for no choice, as 0 is a valid index.
  EXPECT_EQ(formats::ChooseIconEntry(directory, 32, 32, 32), -1);
}

}  // namespace
