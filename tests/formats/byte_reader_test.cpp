#include "formats/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fixtures/bytes.h"
#include "printers.h"

namespace {

using formats::ByteRange;
using formats::ByteReader;
using fixtures::ByteWriter;

TEST(ByteView, HasIsSafeForAnyOffsetAndCount) {
  const ByteWriter ten = ByteWriter().Fill(10);
  struct Case {
    std::uint64_t offset;
    std::uint64_t count;
    bool has;
  };
  const Case cases[] = {
      {0, 10, true},  {0, 11, false}, {10, 0, true}, {11, 0, false}, {9, 1, true},
      {9, 2, false},  {5, UINT64_MAX, false},       {UINT64_MAX, 1, false}, {UINT64_MAX, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ten.View().Has(c.offset, c.count), c.has) << c.offset << "+" << c.count;
  }
}

TEST(ByteView, LittleEndianAndSignedReads) {
  const ByteWriter b = ByteWriter().U8(0xFF).U8(0xFF).U8(0x00).U8(0x80).U8(0x78).U8(0x56).U8(0x34).U8(0x12);
  const formats::ByteView view = b.View();
  EXPECT_EQ(view.U16(0), 0xFFFF);
  EXPECT_EQ(view.I16(0), -1);
  EXPECT_EQ(view.I16(2), INT16_MIN);
  EXPECT_EQ(view.I16(4), 0x5678);
  EXPECT_EQ(view.I32(0), static_cast<std::int32_t>(0x8000FFFF - 0x100000000LL));
  EXPECT_EQ(view.U32(4), 0x12345678u);
  EXPECT_EQ(view.I32(4), 0x12345678);
}

TEST(ByteView, ReadsThatDoNotFitGiveZero) {
  const ByteWriter b = ByteWriter().Fill(6, 0xAB);
  const formats::ByteView view = b.View();
  EXPECT_EQ(view.U8(6), 0);
  EXPECT_EQ(view.U16(5), 0);
  EXPECT_EQ(view.U32(3), 0u);
  EXPECT_EQ(view.I32(SIZE_MAX), 0);
  EXPECT_EQ(view.Slice({4, 3}).size, 0u);
  EXPECT_EQ(view.Slice({4, 2}).size, 2u);
  EXPECT_EQ(view.Slice({4, 2}).data, b.vector().data() + 4);
}

TEST(ByteReader, TakesWholePiecesOrNothing) {
  const ByteWriter b = ByteWriter().Fill(10);
  ByteReader in(b.View());
  ByteRange range;
  ASSERT_TRUE(in.Take(4, range));
  EXPECT_EQ(range, (ByteRange{0, 4}));
  EXPECT_FALSE(in.Take(7, range));
  EXPECT_EQ(range, (ByteRange{0, 4}));
  EXPECT_EQ(in.Position(), 4u);
  EXPECT_FALSE(in.Take(UINT64_MAX, range));
  EXPECT_EQ(in.TakeAtMost(UINT64_MAX), (ByteRange{4, 6}));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(in.Take(0, range));
  EXPECT_EQ(range, (ByteRange{10, 0}));
}

}  // namespace
