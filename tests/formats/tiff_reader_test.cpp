/*
 * Builds TIFF files in memory and checks two readers: ReadTiff, which reports the first page's
 * size and directory or a fault, and TiffPageOrientation, which follows the links to a page and
 * gives its orientation. Files start from default fields that make a sound file, and a case
 * changes just what it is about. Both byte orders and both offset sizes, classic and BigTIFF, are
 * covered. Where ReadTiff names a fault, the orientation reader falls back to "as stored".
 */
#include "formats/tiff_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/tiff.h"
#include "printers.h"

namespace {

using formats::ByteRange;
using formats::Status;
using formats::TiffFault;
using fixtures::ByteWriter;
using fixtures::Changed;
using fixtures::MakeTiffFile;
using fixtures::TiffEntry;
using fixtures::TiffFileFields;

// TIFF's own numbers for the field types; LONG8 exists only in BigTIFF.
constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kLong8 = 16;

TEST(TiffReader, StatusAndFaultOfEachShape) {
  struct Case {
    const char* name;
    ByteWriter file;
    TiffFault fault;
  };
  // The default fields give a sound classic file whose first entry is the width and second the
  // height, which the cases below rely on when they change entries[0] or entries[1].
  const ByteWriter good = MakeTiffFile({});
  // Most cases break one thing. HeaderCut leaves 7 of the classic header's 8 bytes. The counts
  // 0xFFFF and INT64_MAX test the size sum: INT64_MAX entries of 20 bytes overflow 64 bits, so a
  // plain multiplication could make the directory seem to fit.
  const Case cases[] = {
      {"Good", good, TiffFault::None},
      {"BigEndian", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.bigEndian = true; })),
       TiffFault::None},
      {"BigTiff", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.bigTiff = true; })),
       TiffFault::None},
      {"NoNextLink", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.nextLink = false; })),
       TiffFault::None},
      {"Empty", ByteWriter(), TiffFault::NotTiff},
      {"Text", ByteWriter().Text("II*\0 is not enough"), TiffFault::NotTiff},
      {"MixedOrder", ByteWriter(good).PutU16(0, 'I' | 'M' << 8), TiffFault::NotTiff},
      {"Version41", ByteWriter(good).PutU16(2, 41), TiffFault::NotTiff},
      {"HeaderCut", ByteWriter(good).Resize(7), TiffFault::NotTiff},
      {"BigTiffWith4ByteOffsets",
       ByteWriter(MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.bigTiff = true; }))).PutU16(4, 4),
       TiffFault::NotTiff},
      {"DirectoryPastTheEnd",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.directoryOffset = 0x10000; })),
       TiffFault::DirectoryOutside},
      {"DirectoryAtTheEnd", ByteWriter(good).PutU32(4, static_cast<std::uint32_t>(good.size())),
       TiffFault::DirectoryOutside},
      {"DirectoryAtZero", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.directoryOffset = 0; })),
       TiffFault::DirectoryOutside},
      {"DirectoryInsideTheHeader",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.directoryOffset = 4; })),
       TiffFault::DirectoryOutside},
      {"MoreEntriesThanTheFileHolds",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entryCount = 5, f.nextLink = false; })),
       TiffFault::DirectoryOutside},
      {"AllTheEntriesTheCountCanClaim",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entryCount = 0xFFFF; })),
       TiffFault::DirectoryOutside},
      {"BigTiffCountOf2To63",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.bigTiff = true, f.entryCount = INT64_MAX; })),
       TiffFault::DirectoryOutside},
      {"NoEntries", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries = {}; })),
       TiffFault::NoSize},
      {"NoHeight",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries.erase(f.entries.begin() + 1); })),
       TiffFault::NoSize},
      {"WidthZero", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries[0].value = 0; })),
       TiffFault::NoSize},
      {"WidthOfNoItems", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries[0].count = 0; })),
       TiffFault::NoSize},
      // Two LONGs do not fit the entry: its value field is then an offset.
      {"WidthOfTwoItems", MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) {
         // Tag, type, count, value. Two LONGs take 8 bytes where the entry has room for 4, so a
         // reader that ignored the count would report a width of 8.
         f.entries[0] = {256, kLong, 2, 8};
       })),
       TiffFault::NoSize},
      {"WidthAsRational",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries[0].type = kRational; })),
       TiffFault::NoSize},
      {"Long8OutsideBigTiff",
       MakeTiffFile(Changed<TiffFileFields>([](TiffFileFields& f) { f.entries[1].type = kLong8; })),
       TiffFault::NoSize},
  };
  for (const Case& c : cases) {
    const formats::TiffInfo info = formats::ReadTiff(c.file.View());
    EXPECT_EQ(info.fault, c.fault) << c.name;
    // None must come with Ok and each other fault with Invalid.
    EXPECT_EQ(info.status, c.fault == TiffFault::None ? Status::Ok : Status::Invalid) << c.name;
  }
}

TEST(TiffReader, TheFirstPagesSizeInEachByteOrderAndOffsetSize) {
  for (bool bigEndian : {false, true}) {
    for (bool bigTiff : {false, true}) {
      SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (bigTiff ? " BigTIFF" : ""));
      TiffFileFields f;
      f.bigEndian = bigEndian;
      f.bigTiff = bigTiff;
      // Moves the directory away from the header's end, to 8 + 2 = 10 in a classic file and 16 + 4
      // = 20 in BigTIFF, so its offset has to be read and not assumed.
      f.gap = bigTiff ? 4 : 2;
      // Height comes before width, so the order of tags cannot be relied on. 70000 does not fit 16
      // bits, and 33300 would turn negative if read as a signed short. In big-endian files a SHORT
      // fills the first two bytes of its value field, not the last.
      f.entries = {{254, kLong, 1, 0}, {257, kShort, 1, 33300}, {256, bigTiff ? kLong8 : kLong, 1, 70000},
                   {256, kShort, 1, 5}};
      ByteWriter file = MakeTiffFile(f);
      const formats::TiffInfo info = formats::ReadTiff(file.View());
      ASSERT_EQ(info.status, Status::Ok);
      EXPECT_EQ(info.bigEndian, bigEndian);
      EXPECT_EQ(info.bigTiff, bigTiff);
      // The first entry of a tag counts.
      EXPECT_EQ(info.width, 70000u);
      EXPECT_EQ(info.height, 33300u);
      EXPECT_EQ(info.entryCount, 4u);
      const std::size_t countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12;
      // The range covers the count and the entries but not the link after them: 2 + 4 * 12 = 50
      // bytes in a classic file, 8 + 4 * 20 = 88 in BigTIFF.
      EXPECT_EQ(info.directory, (ByteRange{bigTiff ? 20u : 10u, countSize + 4 * entrySize}));
    }
  }
}

// Each page's own tag, reached through the links, in each byte order and
// offset size; a chain that is broken, cut or loops ends in "as stored".
TEST(TiffReader, EachPagesOrientationIsItsOwnDirectorysTag) {
  constexpr std::uint16_t kOrientation = 274;
  // Puts a width of 4 and a height of 2 before the given entries, giving a page that has a size.
  auto page = [](std::vector<TiffEntry> more) {
    std::vector<TiffEntry> entries = {{256, kShort, 1, 4}, {257, kShort, 1, 2}};
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  };
  // Three pages: turned a quarter clockwise, no tag, upside down.
  auto three = [&](TiffFileFields& f) {
    f.entries = page({{kOrientation, kShort, 1, 6}});
    f.later = {page({}), page({{kOrientation, kShort, 1, 3}})};
  };
  // The fourth value is for a page that does not exist: asking for it gives "as stored", not an
  // error.
  const formats::Orientation kThree[] = {formats::kRotated90, formats::kAsStored, formats::kRotated180,
                                         formats::kAsStored};
  for (const bool bigEndian : {false, true})
    for (const bool bigTiff : {false, true}) {
      SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (bigTiff ? " BigTIFF" : " classic"));
      TiffFileFields f;
      f.bigEndian = bigEndian;
      f.bigTiff = bigTiff;
      three(f);
      const ByteWriter file = MakeTiffFile(f);
      for (std::uint64_t p = 0; p < 4; ++p) EXPECT_EQ(formats::TiffPageOrientation(file.View(), p), kThree[p]) << p;
    }

  struct Case {
    const char* name;
    ByteWriter file;
    // Counted from 0, so 1 is the first page reached through a link.
    std::uint64_t page;
    formats::Orientation expected;
  };
  // Starts from the default fields, so the first page stays sound unless a case replaces its
  // entries. It takes a plain function pointer, so the lambdas passed in cannot capture anything.
  auto with = [&](void (*change)(TiffFileFields&)) {
    TiffFileFields f;
    change(f);
    return MakeTiffFile(f);
  };
  // The second directory comes last in the file and ends in a 4-byte link. Cutting 10 bytes
  // therefore reaches 6 bytes into its last entry, while cutting 2 spoils only the link, which is
  // why that case asks for page 2.
  const ByteWriter plain = with([](TiffFileFields& f) { f.later = {{{256, 3, 1, 4}, {274, 3, 1, 8}}}; });
  // The tag counts as SHORT, LONG or signed LONG (type 9) with exactly one value from 1 to 8; the
  // rest give "as stored", such as 0xFFFFFFFA, which is -6 when signed. Later pages need no width
  // or height, but a first directory without them makes even its own tag, 6 in the last case, go
  // unused.
  const Case cases[] = {
      {"SecondPage", plain, 1, formats::kRotated270},
      {"AsLong", with([](TiffFileFields& f) { f.later = {{{274, 4, 1, 5}}}; }), 1, formats::kTransposed},
      {"AsSignedLong", with([](TiffFileFields& f) { f.later = {{{274, 9, 1, 7}}}; }), 1, formats::kTransversed},
      {"NegativeSignedLong", with([](TiffFileFields& f) { f.later = {{{274, 9, 1, 0xFFFFFFFA}}}; }), 1,
       formats::kAsStored},
      {"TwoValues", with([](TiffFileFields& f) { f.later = {{{274, 3, 2, 6}}}; }), 1, formats::kAsStored},
      {"Zero", with([](TiffFileFields& f) { f.later = {{{274, 3, 1, 0}}}; }), 1, formats::kAsStored},
      {"Nine", with([](TiffFileFields& f) { f.later = {{{274, 3, 1, 9}}}; }), 1, formats::kAsStored},
      {"Rational", with([](TiffFileFields& f) { f.later = {{{274, 5, 1, 6}}}; }), 1, formats::kAsStored},
      {"LinkOutside", with([](TiffFileFields& f) { f.finalLink = 0x7FFFFFF0; }), 1, formats::kAsStored},
      {"CutInsideTheSecondDirectory", ByteWriter(plain).Resize(plain.size() - 10), 1, formats::kAsStored},
      {"CutInsideItsLink", ByteWriter(plain).Resize(plain.size() - 2), 2, formats::kAsStored},
      // The second directory links back to the first: the walk ends after
      // as many links as the page asked for.
      {"LoopBack",
       with([](TiffFileFields& f) {
         // Page 0 has orientation 2 and page 1 has 4. Offset 8 is the first directory, right after
         // the header, so even page numbers land on the first and odd ones on the second: 1000001
         // is odd and gives 4, kFlipped.
         f.entries = {{256, 3, 1, 4}, {257, 3, 1, 2}, {274, 3, 1, 2}};
         f.later = {{{274, 3, 1, 4}}};
         f.finalLink = 8;
       }),
       1000001, formats::kFlipped},
      {"FirstDirectoryUnsound", with([](TiffFileFields& f) { f.entries = {{274, 3, 1, 6}}; }), 0, formats::kAsStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formats::TiffPageOrientation(c.file.View(), c.page), c.expected);
  }
}

}  // namespace
