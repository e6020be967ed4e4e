/*
 * Checks ReadBmp's verdict on bitmap files built in memory, and the byte ranges and sizes it
 * reports for those it accepts. Most cases start from MakeBmp's defaults, change a few fields and
 * sometimes cut the finished bytes, so that one thing at a time is wrong. A parameterized table
 * pairs files with the status and fault expected; the tests after it look into the returned
 * BmpInfo. One rule runs through both: a file that ends inside its headers, masks or colour table
 * is a ReadError, while missing pixels are no fault, so huge pictures can be tested without their
 * pixel bytes.
 */
#include "formats/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "formats/dib_geometry.h"
#include "printers.h"

namespace {

using formats::BmpFault;
using formats::ByteRange;
using formats::ReadBmp;
using formats::Status;
using fixtures::BmpFields;
using fixtures::ByteWriter;
using fixtures::MakeBmp;

// Takes a plain function pointer, so the lambdas passed in must capture nothing; each sets just
// the fields its case is about.
BmpFields With(void (*change)(BmpFields&)) { return fixtures::Changed(change); }

// Works on its own copy, so a file can be shortened inside a table row without touching the one it
// came from.
ByteWriter Cut(ByteWriter bytes, std::size_t size) { return bytes.Resize(size); }

// The name also becomes the test's name, so it must be unique in the table and made of letters and
// digits only.
struct StatusCase {
  const char* name;
  ByteWriter file;
  Status status;
  BmpFault fault;
};

// Google Test finds this through the argument's namespace and prints the case by name instead of
// dumping its contents when a check fails.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class BmpStatus : public testing::TestWithParam<StatusCase> {};

// Both values are compared because many faults share a status: the fault shows that the file was
// refused for the intended reason and not by an earlier check.
TEST_P(BmpStatus, GivesStatusAndFault) {
  const StatusCase& c = GetParam();
  const formats::BmpInfo info = ReadBmp(c.file.View());
  EXPECT_EQ(info.status, c.status);
  EXPECT_EQ(info.fault, c.fault);
}

// Offset 54, the end of the file header and a 40-byte info header. Masks, colour table or pixels
// begin here, whichever comes first in the file.
const std::size_t kInfoEnd = 14 + 40;

INSTANTIATE_TEST_SUITE_P(
    Table, BmpStatus,
    testing::Values(
        // The file header.
        StatusCase{"FiveBytes", Cut(MakeBmp({}), 5), Status::ReadError, BmpFault::ShortFileHeader},
        StatusCase{"ThirteenBytes", Cut(MakeBmp({}), 13), Status::ReadError, BmpFault::ShortFileHeader},
        StatusCase{"TextOfFourteenBytes", ByteWriter().Text("Hello, world!\n"), Status::Invalid, BmpFault::NotBitmap},
        StatusCase{"LowerCaseBm", ByteWriter(MakeBmp({})).PutU16(0, 'b' | 'm' << 8), Status::Invalid,
                   BmpFault::NotBitmap},
        // The info header.
        StatusCase{"FileHeaderOnly", Cut(MakeBmp({}), 14), Status::ReadError, BmpFault::ShortInfoHeader},
        StatusCase{"InsideSizeWord", Cut(MakeBmp({}), 16), Status::ReadError, BmpFault::ShortInfoHeader},
        StatusCase{"InsideInfoHeader", Cut(MakeBmp({}), kInfoEnd - 1), Status::ReadError,
                   BmpFault::ShortInfoHeader},
        StatusCase{"InsideCoreHeader", Cut(MakeBmp(With([](BmpFields& f) { f.headerSize = 12; })), 25),
                   Status::ReadError, BmpFault::ShortInfoHeader},
        StatusCase{"HeaderLargerThanFile", MakeBmp(With([](BmpFields& f) {
                     // The size field claims almost 4 GB while only 40 header bytes are written.
                     // In 32 bits 14 + 0xFFFFFFFF would wrap to 13 and seem to lie inside the
                     // file, so the end has to be computed more widely.
                     f.headerSize = 0xFFFFFFFF;
                     f.headerBytes = 40;
                   })),
                   Status::ReadError, BmpFault::ShortInfoHeader},
        StatusCase{"HeaderSizeZero", ByteWriter(MakeBmp({})).PutU32(14, 0), Status::Invalid, BmpFault::BadHeaderSize},
        StatusCase{"HeaderSize16", ByteWriter(MakeBmp({})).PutU32(14, 16), Status::Invalid, BmpFault::BadHeaderSize},
        StatusCase{"HeaderSize39", ByteWriter(MakeBmp({})).PutU32(14, 39), Status::Invalid, BmpFault::BadHeaderSize},
        StatusCase{"PlanesZero", MakeBmp(With([](BmpFields& f) { f.planes = 0; })), Status::Invalid,
                   BmpFault::BadPlanes},
        StatusCase{"PlanesTwoInCoreHeader", MakeBmp(With([](BmpFields& f) {
                     // The 12-byte header keeps its planes at offset 8 and not at 12 as the longer
                     // one does, so this checks a separate read.
                     f.headerSize = 12;
                     f.planes = 2;
                   })),
                   Status::Invalid, BmpFault::BadPlanes},
        // The masks and the colour table.
        StatusCase{"InsideMasks", Cut(MakeBmp(With([](BmpFields& f) {
                                        // Three masks fill bytes 54 to 65; the cut at 65 bytes
                                        // loses just the last byte of the blue one.
                                        f.bitCount = 16;
                                        f.compression = 3;
                                        f.masks = {0xF800, 0x07E0, 0x001F};
                                      })),
                                      kInfoEnd + 11),
                   Status::ReadError, BmpFault::ShortMasks},
        StatusCase{"InsideDefaultColourTable", Cut(MakeBmp(With([](BmpFields& f) { f.bitCount = 8; })),
                                                   kInfoEnd + 255 * 4 + 3),
                   Status::ReadError, BmpFault::ShortColourTable},
        StatusCase{"UsedColoursBeyondFile", MakeBmp(With([](BmpFields& f) {
                     // Three entries of 4 bytes would end at 66, but with two written and no
                     // pixels the file stops at 62. Pixel bytes would have hidden the shortage.
                     f.bitCount = 8;
                     f.coloursUsed = 3;
                     f.colourEntries = 2;
                     f.pixelBytes = 0;
                   })),
                   Status::ReadError, BmpFault::ShortColourTable},
        StatusCase{"UsedColoursHuge", MakeBmp(With([](BmpFields& f) {
                     // In 32 bits the table's size wraps to 0xFFFFFFFC and its end to 50, which
                     // would pass for a table inside the file. The count must be widened before it
                     // is multiplied.
                     f.coloursUsed = 0xFFFFFFFF;
                     f.colourEntries = 1;
                   })),
                   Status::ReadError, BmpFault::ShortColourTable},
        StatusCase{"InsideCoreColourTable", Cut(MakeBmp(With([](BmpFields& f) {
                                                  // Two entries of 3 bytes end at 32, one byte past
                                                  // the cut. CoreColourTableWhole below is the same
                                                  // file with that byte.
                                                  f.headerSize = 12;
                                                  f.bitCount = 1;
                                                })),
                                                14 + 12 + 5),
                   Status::ReadError, BmpFault::ShortColourTable},
        // What GDI could not build safely.
        StatusCase{"BitCountZero", MakeBmp(With([](BmpFields& f) { f.bitCount = 0; })), Status::Invalid,
                   BmpFault::BadBitCount},
        StatusCase{"BitCountTwo", MakeBmp(With([](BmpFields& f) { f.bitCount = 2; })), Status::Invalid,
                   BmpFault::BadBitCount},
        StatusCase{"BitCount64", MakeBmp(With([](BmpFields& f) { f.bitCount = 64; })), Status::Invalid,
                   BmpFault::BadBitCount},
        StatusCase{"WidthZero", MakeBmp(With([](BmpFields& f) { f.width = 0; })), Status::Invalid,
                   BmpFault::BadDimensions},
        StatusCase{"WidthNegative", MakeBmp(With([](BmpFields& f) { f.width = -2; })), Status::Invalid,
                   BmpFault::BadDimensions},
        StatusCase{"HeightZero", MakeBmp(With([](BmpFields& f) { f.height = 0; })), Status::Invalid,
                   BmpFault::BadDimensions},
        StatusCase{"CoreWidthZero", MakeBmp(With([](BmpFields& f) {
                     f.headerSize = 12;
                     f.width = 0;
                   })),
                   Status::Invalid, BmpFault::BadDimensions},
        StatusCase{"Rle8AtFourBits", MakeBmp(With([](BmpFields& f) {
                     // Compression 1 is run-length coding for 8-bit pixels and 2 is the one for
                     // 4-bit pixels; this case and the next swap them.
                     f.bitCount = 4;
                     f.compression = 1;
                   })),
                   Status::Invalid, BmpFault::BadCompression},
        StatusCase{"Rle4AtEightBits", MakeBmp(With([](BmpFields& f) {
                     f.bitCount = 8;
                     f.compression = 2;
                   })),
                   Status::Invalid, BmpFault::BadCompression},
        StatusCase{"Rle8TopDown", MakeBmp(With([](BmpFields& f) {
                     // Depth and compression agree here; the negative height is the fault, since
                     // run-length bitmaps cannot be stored top-down.
                     f.bitCount = 8;
                     f.compression = 1;
                     f.height = -2;
                   })),
                   Status::Invalid, BmpFault::BadCompression},
        StatusCase{"BitFieldsAt24Bits", MakeBmp(With([](BmpFields& f) { f.compression = 3; })), Status::Invalid,
                   BmpFault::BadCompression},
        // Masks follow a 40-byte header at 16 and 32 bits only: here the
        // file may end right after the header.
        StatusCase{"BitFieldsAt24BitsWithoutMoreBytes", Cut(MakeBmp(With([](BmpFields& f) { f.compression = 3; })),
                                                            kInfoEnd),
                   Status::Invalid, BmpFault::BadCompression},
        StatusCase{"Jpeg", MakeBmp(With([](BmpFields& f) { f.compression = 4; })), Status::Invalid,
                   BmpFault::BadCompression},
        StatusCase{"OverlappingMasks", MakeBmp(With([](BmpFields& f) {
                     // Red covers bits 16 to 23 and green bits 8 to 16, so they share bit 16.
                     f.bitCount = 32;
                     f.compression = 3;
                     f.masks = {0xFF0000, 0x01FF00, 0xFF};
                   })),
                   Status::Invalid, BmpFault::BadMasks},
        StatusCase{"MaskWithGap", MakeBmp(With([](BmpFields& f) {
                     // Red has bits 12 to 15 and 20 to 23 with a hole between them. No bit is
                     // shared with green, so the overlap check alone would not catch it.
                     f.bitCount = 32;
                     f.compression = 3;
                     f.masks = {0xF0F000, 0x00FF, 0};
                   })),
                   Status::Invalid, BmpFault::BadMasks},
        StatusCase{"MaskBeyondSixteenBits", MakeBmp(With([](BmpFields& f) {
                     // Red is one unbroken run, but it lies in bits 16 to 20, above the top bit of
                     // a 16-bit pixel.
                     f.bitCount = 16;
                     f.compression = 3;
                     f.masks = {0x1F0000, 0x07E0, 0x001F};
                   })),
                   Status::Invalid, BmpFault::BadMasks},
        StatusCase{"BitFieldsHeaderWithoutMasks", MakeBmp(With([](BmpFields& f) {
                     // A header longer than 40 bytes carries its masks inside, from offset 40.
                     // Three of them need 52 bytes, and 44 leaves room for one. The fault is
                     // BadMasks and not ShortMasks, because the header is at odds with itself and
                     // the file is not cut.
                     f.headerSize = 44;
                     f.bitCount = 16;
                     f.compression = 3;
                   })),
                   Status::Invalid, BmpFault::BadMasks},
        StatusCase{"HugeBothWays", MakeBmp(With([](BmpFields& f) {
                     // A row alone takes 8589934588 bytes, beyond 32 bits, and the whole picture
                     // comes to just under 2^64, beyond a signed 64-bit number. The limit must be
                     // applied without either product wrapping.
                     f.width = 0x7FFFFFFF;
                     f.height = 0x7FFFFFFF;
                     f.bitCount = 32;
                     f.pixelBytes = 0;
                   })),
                   Status::Invalid, BmpFault::TooLarge},
        StatusCase{"MostNegativeHeight", MakeBmp(With([](BmpFields& f) {
                     f.width = 1;
                     // This height has no positive counterpart in 32 bits, so its magnitude,
                     // 2147483648, must be taken in a wider type.
                     f.height = INT32_MIN;
                     f.pixelBytes = 0;
                   })),
                   Status::Invalid, BmpFault::TooLarge},
        StatusCase{"OnePixelOverLimit", MakeBmp(With([](BmpFields& f) {
                     // 16384 x 16384 is 2^28 pixels; one more column adds 16384. At 24 bits this
                     // picture needs fewer bytes than the accepted 32-bit one in AtTheLimit, so it
                     // is pixels that are limited and not bytes.
                     f.width = 16385;
                     f.height = 16384;
                     f.pixelBytes = 0;
                   })),
                   Status::Invalid, BmpFault::TooLarge},
        StatusCase{"WideRowOverLimit", MakeBmp(With([](BmpFields& f) {
                     // At one bit a pixel the row is only about 32 MB, yet it has one pixel more
                     // than 2^28. A limit on bytes would let it through.
                     f.width = (1 << 28) + 1;
                     f.height = 1;
                     f.bitCount = 1;
                     f.pixelBytes = 0;
                   })),
                   Status::Invalid, BmpFault::TooLarge},
        // Accepted.
        StatusCase{"Plain24Bits", MakeBmp({}), Status::Ok, BmpFault::None},
        StatusCase{"AtTheLimit", MakeBmp(With([](BmpFields& f) {
                     // Exactly 2^28 pixels, or 2^30 bytes. The negative height counts by its
                     // magnitude, so a top-down picture has the same limit.
                     f.width = 16384;
                     f.height = -16384;
                     f.bitCount = 32;
                     f.pixelBytes = 0;
                   })),
                   Status::Ok, BmpFault::None},
        StatusCase{"CoreColourTableWhole", Cut(MakeBmp(With([](BmpFields& f) {
                                                 // The file ends right where the table does, at byte
                                                 // 32: a whole table with no pixels behind it is
                                                 // enough.
                                                 f.headerSize = 12;
                                                 f.bitCount = 1;
                                               })),
                                               14 + 12 + 6),
                   Status::Ok, BmpFault::None},
        StatusCase{"NoPixelsAtAll", Cut(MakeBmp({}), kInfoEnd), Status::Ok, BmpFault::None},
        StatusCase{"Core24Bits", MakeBmp(With([](BmpFields& f) {
                     f.headerSize = 12;
                     f.bitCount = 24;
                   })),
                   Status::Ok, BmpFault::None}),
    [](const testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

// No bytes at all is a case of its own: accepted and flagged as empty, whereas a file of five
// bytes is a ReadError. Callers must look at `empty` and not at the status alone before they use
// the sizes.
TEST(BmpReader, EmptyFileIsAnEmptyBitmap) {
  const formats::BmpInfo info = ReadBmp({});
  EXPECT_EQ(info.status, Status::Ok);
  EXPECT_TRUE(info.empty);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.height, 0);
  EXPECT_EQ(info.pixels.size, 0u);
}

TEST(BmpReader, PlainFileGivesItsSpans) {
  BmpFields f;
  f.width = 3;
  f.height = 2;
  const ByteWriter file = MakeBmp(f);
  const formats::BmpInfo info = ReadBmp(file.View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_FALSE(info.empty);
  EXPECT_FALSE(info.coreHeader);
  // The ranges follow one another: the info header runs from 14 to 54, and with no masks or
  // colours the pixels begin at 54.
  EXPECT_EQ(info.infoHeader, (ByteRange{14, 40}));
  // Absent masks give a default range, but an absent colour table still has its place, offset 54
  // with size 0.
  EXPECT_EQ(info.masks, (ByteRange{}));
  EXPECT_EQ(info.colourTable, (ByteRange{54, 0}));
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bitCount, 24);
  // Three 24-bit pixels take 9 bytes, padded to 12 so that the next row starts on a multiple of 4;
  // two rows make 24.
  EXPECT_EQ(info.stride, 12u);
  EXPECT_EQ(info.imageBytes, 24u);
  EXPECT_EQ(info.pixels, (ByteRange{54, 24}));
  EXPECT_EQ(info.paletteCount, 0u);
}

TEST(BmpReader, TopDownKeepsNegativeHeight) {
  BmpFields f;
  f.height = -5;
  f.bitCount = 8;
  const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
  ASSERT_EQ(info.status, Status::Ok);
  // The sign is kept for the caller as the mark of the row order, while the sizes come from the
  // magnitude: 5 rows of 4 bytes are 20.
  EXPECT_EQ(info.height, -5);
  EXPECT_EQ(info.stride, 4u);
  EXPECT_EQ(info.imageBytes, 20u);
  EXPECT_EQ(info.pixels.size, 20u);
}

TEST(BmpReader, CoreHeaderHasThreeByteEntries) {
  BmpFields f;
  f.headerSize = 12;
  f.width = 40000;  // above the signed 16-bit range: the core sizes are unsigned
  f.height = 3;
  // 40000 pixels at 4 bits are 20000 bytes, already a multiple of 4. The table's 16 entries of 3
  // bytes run from 26 to 74, where the pixels begin.
  f.bitCount = 4;
  const ByteWriter file = MakeBmp(f);
  const formats::BmpInfo info = ReadBmp(file.View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_TRUE(info.coreHeader);
  EXPECT_EQ(info.width, 40000);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.colourEntrySize, 3u);
  EXPECT_EQ(info.colourCount, 16u);
  EXPECT_EQ(info.colourTable, (ByteRange{26, 48}));
  EXPECT_EQ(info.pixels, (ByteRange{74, 20000 * 3}));
}

TEST(BmpReader, PixelsCutShortAreAcceptedWithTheFullSizeToPad) {
  BmpFields f;
  f.width = 4;
  f.height = 4;
  const ByteWriter whole = MakeBmp(f);
  // The whole picture is 4 rows of 12 bytes, 48; without the last 7 there are 41 left.
  const ByteWriter cut = ByteWriter(whole).Resize(whole.size() - 7);
  const formats::BmpInfo info = ReadBmp(cut.View());
  ASSERT_EQ(info.status, Status::Ok);
  // The size stays that of the full picture, so the difference from pixels.size, 7 here, is what
  // has to be padded.
  EXPECT_EQ(info.imageBytes, 48u);
  EXPECT_EQ(info.pixels, (ByteRange{54, 41}));
  EXPECT_EQ(fixtures::BytesOf(cut, info.pixels), fixtures::BytesOf(whole, {54, 41}));
}

TEST(BmpReader, ImageSizeFieldDecidesHowMuchIsRead) {
  struct Case {
    std::uint32_t imageSize;
    std::size_t pixelBytesInFile;
    std::size_t expected;
  };
  // The size read is the field, or the computed 16 bytes when the field is 0, but never more than
  // the file still holds: 6 of 64, 64 for a claimed 100, 16 for 0, and 10 for a huge claim.
  for (const Case c : {Case{6, 64, 6}, Case{100, 64, 64}, Case{0, 64, 16}, Case{0xFFFFFFFF, 10, 10}}) {
    BmpFields f;
    f.imageSize = c.imageSize;
    f.pixelBytes = c.pixelBytesInFile;
    const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
    ASSERT_EQ(info.status, Status::Ok) << c.imageSize;
    EXPECT_EQ(info.pixels, (ByteRange{54, c.expected})) << c.imageSize;
    // The field never changes the computed size. As pixels.size can be larger, 64 against 16 in
    // the second case, a buffer of imageBytes cannot take the range unchecked.
    EXPECT_EQ(info.imageBytes, 16u) << c.imageSize;
  }
}

TEST(BmpReader, BitFieldMasksAfterAnInfoHeader) {
  BmpFields f;
  f.bitCount = 16;
  f.compression = 3;
  f.masks = {0xF800, 0x07E0, 0x001F};
  const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
  ASSERT_EQ(info.status, Status::Ok);
  // Masks behind a 40-byte header have a range of their own and push the pixels from 54 to 66.
  EXPECT_EQ(info.masks, (ByteRange{54, 12}));
  EXPECT_EQ(info.redMask, 0xF800u);
  EXPECT_EQ(info.greenMask, 0x07E0u);
  EXPECT_EQ(info.blueMask, 0x001Fu);
  EXPECT_EQ(info.pixels, (ByteRange{66, 8}));
}

TEST(BmpReader, BitFieldMasksInsideALargerHeader) {
  BmpFields f;
  f.headerSize = 108;
  f.bitCount = 32;
  f.compression = 3;
  f.masks = {0xFF0000, 0xFF00, 0xFF};
  const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.infoHeader, (ByteRange{14, 108}));
  // The range is empty because the masks are part of infoHeader; the values below are still read
  // from there. Counting them twice would move the pixels from 122 to 134.
  EXPECT_EQ(info.masks, (ByteRange{}));
  EXPECT_EQ(info.redMask, 0xFF0000u);
  EXPECT_EQ(info.greenMask, 0xFF00u);
  EXPECT_EQ(info.blueMask, 0xFFu);
  EXPECT_EQ(info.pixels, (ByteRange{122, 16}));
}

TEST(BmpReader, MasksAreNotReadWithoutBitFields) {
  // Compression 0 at 32 bits: the 12 bytes after the header are pixels.
  BmpFields f;
  // If masks were assumed from the depth alone, the pixels would begin at 66 and the first 12
  // bytes would be lost.
  f.bitCount = 32;
  const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.masks, (ByteRange{}));
  EXPECT_EQ(info.pixels, (ByteRange{54, 16}));
}

TEST(BmpReader, ColourTableSizes) {
  struct Case {
    std::uint32_t bitCount;
    std::uint32_t coloursUsed;
    std::uint32_t colourCount;
    std::uint32_t paletteCount;
  };
  // colourCount is what the file stores: the field as given, or for 0 the full 2^bitCount up to 8
  // bits and none above. paletteCount is what the depth can use of it: 300 entries at 8 bits give
  // 256, 4 at one bit give 2, and 4 at 24 bits give none.
  const Case cases[] = {
      {1, 0, 2, 2},       {4, 0, 16, 16}, {8, 0, 256, 256}, {8, 2, 2, 2},   {1, 4, 4, 2},
      {8, 300, 300, 256}, {24, 0, 0, 0},  {24, 4, 4, 0},    {16, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BmpFields f;
    f.bitCount = c.bitCount;
    f.coloursUsed = c.coloursUsed;
    const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
    ASSERT_EQ(info.status, Status::Ok) << c.bitCount << "/" << c.coloursUsed;
    EXPECT_EQ(info.colourCount, c.colourCount) << c.bitCount << "/" << c.coloursUsed;
    EXPECT_EQ(info.paletteCount, c.paletteCount) << c.bitCount << "/" << c.coloursUsed;
    EXPECT_EQ(info.colourTable, (ByteRange{54, std::size_t{c.colourCount} * 4}));
    // The pixels follow the stored entries, not the usable ones: 300 colours put them at 1254,
    // although the palette takes just 256.
    EXPECT_EQ(info.pixels.offset, 54 + std::size_t{c.colourCount} * 4);
  }
}

TEST(BmpReader, RunLengthPixelsAreTakenAsStored) {
  BmpFields f;
  f.bitCount = 8;
  f.compression = 1;
  f.width = 100;
  f.height = 100;
  // For compressed pixels the stored length cannot be worked out from the dimensions, so it comes
  // from this field.
  f.imageSize = 6;
  f.pixelBytes = 6;
  const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.pixels, (ByteRange{54 + 1024, 6}));
  // The size of the picture once unpacked, 100 rows of 100 bytes, and not of the 6 bytes stored.
  EXPECT_EQ(info.imageBytes, 10000u);
}

TEST(BmpReader, ImageBytesAtTheLimitAreExact) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t bitCount;
    std::uint64_t stride;
  };
  // The first three have exactly 2^28 pixels, the last one fewer. The third row is 6442450944 bits
  // long, so its stride is right only if the bits are counted in more than 32 bits. The last one's
  // bits are rounded up to a whole 4 bytes, giving 33554432.
  const Case cases[] = {
      {16384, 16384, 32, 65536},
      {1, 1 << 28, 1, 4},
      {1 << 28, 1, 24, 805306368},
      {(1 << 28) - 1, 1, 1, 33554432},
  };
  for (const Case& c : cases) {
    BmpFields f;
    f.width = c.width;
    f.height = c.height;
    f.bitCount = c.bitCount;
    f.pixelBytes = 0;
    const formats::BmpInfo info = ReadBmp(MakeBmp(f).View());
    ASSERT_EQ(info.status, Status::Ok) << c.width << "x" << c.height;
    EXPECT_EQ(info.stride, c.stride) << c.width << "x" << c.height;
    EXPECT_EQ(info.imageBytes, c.stride * static_cast<std::uint64_t>(c.height)) << c.width << "x" << c.height;
    EXPECT_EQ(info.pixels.size, 0u);
  }
}

}  // namespace
