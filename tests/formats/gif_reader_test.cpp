/*
 * Checks how the GIF reader judges whole, cut and altered files built in memory, and where it
 * finds their parts. ReadGif gets the bytes and must return a fault, a status that agrees with it,
 * and the fields and byte ranges of the first image. ReadGifFrames is tried on its own for the
 * number of plays, which can depend on an extension after the image. Cut points and expected
 * offsets are added up from record sizes, so changing the fixture's default records shifts what
 * these cases hit.
 */
#include "formats/gif_reader.h"

#include <gtest/gtest.h>

#include "fixtures/bytes.h"
#include "fixtures/gif.h"
#include "printers.h"

namespace {

using formats::ByteRange;
using formats::GifFault;
using formats::Status;
using fixtures::ByteWriter;
using fixtures::Changed;
using fixtures::GifComment;
using fixtures::GifFields;
using fixtures::MakeGif;

// Works on a copy and drops bytes from its end. To keep the first n bytes, callers pass the size
// minus n: a cut of size - 12 leaves 12 bytes. A value above the file's size would wrap around in
// the unsigned subtraction.
ByteWriter Cut(const ByteWriter& file, std::size_t less) { return ByteWriter(file).Resize(file.size() - less); }

// The end of a GIF after the image's last data block: no empty block, no trailer.
ByteWriter WithoutEnd(GifFields f) {
  f.dataEnd = false;
  f.trailer = false;
  return MakeGif(f);
}

TEST(GifReader, StatusAndFaultOfEachShape) {
  const GifFields plain;
  // Header 6, screen 7, global table 12, graphic control 8, descriptor 10.
  const std::size_t descriptor = 6 + 7 + 12 + 8;
  struct Case {
    const char* name;
    ByteWriter file;
    GifFault fault;
  };
  // The cuts count from the layout above. 12 bytes leave the screen one byte short, and 20 leave 7
  // of the 12 table bytes. 25 end exactly after the table, 26 add a lone extension introducer, and
  // 32 lack the last byte of the graphic control. From 33 on the descriptor begins: 38 bytes hold
  // half of it, and 43 hold all of it but no code size.
  const Case cases[] = {
      {"Good", MakeGif(plain), GifFault::None},
      {"Version87", MakeGif(Changed<GifFields>([](GifFields& f) { f.signature = "GIF87a"; })), GifFault::None},
      {"LocalTableOnly", MakeGif(Changed<GifFields>([](GifFields& f) { f.globalBits = 0, f.localBits = 8; })),
       GifFault::None},
      {"CommentsAndNoControl",
       MakeGif(Changed<GifFields>([](GifFields& f) { f.extensions = {GifComment("a"), GifComment("bc")}; })),
       GifFault::None},
      {"NoDataBlocks", MakeGif(Changed<GifFields>([](GifFields& f) { f.dataBlocks = {}; })), GifFault::None},
      // Decoders take the end of the file for the empty block and the trailer.
      {"FileEndsAfterTheData", WithoutEnd(plain), GifFault::None},
      {"Empty", ByteWriter(), GifFault::NotGif},
      {"Png", ByteWriter().Text("\x89PNG\r\n\x1a\n"), GifFault::NotGif},
      {"SignatureCut", ByteWriter().Text("GIF89"), GifFault::NotGif},
      {"ScreenCut", Cut(MakeGif(plain), MakeGif(plain).size() - 12), GifFault::ShortScreen},
      {"GlobalTableCut", Cut(MakeGif(plain), MakeGif(plain).size() - 20), GifFault::ShortTable},
      // The shape that crashed Wine's decoder: no table anywhere.
      {"NoColourTable", MakeGif(Changed<GifFields>([](GifFields& f) { f.globalBits = 0; })), GifFault::NoColourTable},
      {"LocalTableCut",
       Cut(MakeGif(Changed<GifFields>([](GifFields& f) { f.localBits = 8; })), 30 + 11 + 2), GifFault::ShortTable},
      {"ExtensionBlockPastTheEnd",
       MakeGif(Changed<GifFields>([](GifFields& f) { f.extensions = {{0x21, 0xFE, 200, 'a', 'b'}}; })),
       GifFault::BlockPastEnd},
      {"FileEndsAfterTheIntroducer", Cut(MakeGif(plain), MakeGif(plain).size() - descriptor + 7),
       GifFault::BlockPastEnd},
      {"FileEndsInsideAnExtension", Cut(MakeGif(plain), MakeGif(plain).size() - descriptor + 1), GifFault::NoImage},
      {"TrailerBeforeAnyImage", ByteWriter(Cut(MakeGif(plain), MakeGif(plain).size() - descriptor)).U8(0x3B),
       GifFault::NoImage},
      {"HeaderAndScreenOnly", Cut(MakeGif(plain), MakeGif(plain).size() - 25), GifFault::NoImage},
      {"UnknownRecord", ByteWriter(Cut(MakeGif(plain), MakeGif(plain).size() - descriptor)).U8(0), GifFault::BadRecord},
      {"DescriptorCut", Cut(MakeGif(plain), MakeGif(plain).size() - descriptor - 5), GifFault::ShortDescriptor},
      {"NoCodeSize", Cut(MakeGif(plain), MakeGif(plain).size() - descriptor - 10), GifFault::ShortDescriptor},
      {"DataBlockPastTheEnd", Cut(WithoutEnd(plain), 1), GifFault::BlockPastEnd},
      {"WidthZero", MakeGif(Changed<GifFields>([](GifFields& f) { f.width = 0; })), GifFault::BadSize},
      {"HeightZero", MakeGif(Changed<GifFields>([](GifFields& f) { f.height = 0; })), GifFault::BadSize},
  };
  for (const Case& c : cases) {
    const formats::GifInfo info = formats::ReadGif(c.file.View());
    EXPECT_EQ(info.fault, c.fault) << c.name;
    // Only two statuses are possible here: a file that is too short is Invalid like any other
    // fault, not a ReadError as in the icon reader.
    EXPECT_EQ(info.status, c.fault == GifFault::None ? Status::Ok : Status::Invalid) << c.name;
  }
}

TEST(GifReader, FieldsOfTheScreenAndTheFirstImage) {
  GifFields f;
  f.screenWidth = 300;
  f.screenHeight = 200;
  f.globalBits = 3;
  f.left = 7;
  f.top = 9;
  // The largest value of a 16-bit field. The image is then far larger than the 300 x 200 screen
  // and reaches outside it, which must not count as a fault.
  f.width = 65535;
  f.height = 65535;
  f.localBits = 1;
  f.interlaced = true;
  f.codeSize = 3;
  // Blocks of 255 bytes, the most a one-byte length can state, and of 1 byte, so the reader has to
  // step over more than one block.
  f.dataBlocks = {255, 1};
  const ByteWriter file = MakeGif(f);
  const formats::GifInfo info = formats::ReadGif(file.View());
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.screenWidth, 300);
  EXPECT_EQ(info.screenHeight, 200);
  // 3 bits give 8 colours of 3 bytes, 24 in all, starting after the 6-byte header and the 7-byte
  // screen.
  EXPECT_EQ(info.globalTable, (ByteRange{13, 24}));
  EXPECT_EQ(info.left, 7);
  EXPECT_EQ(info.top, 9);
  EXPECT_EQ(info.width, 65535);
  EXPECT_EQ(info.height, 65535);
  EXPECT_TRUE(info.interlaced);
  const std::size_t descriptor = 13 + 24 + 8;
  // The local table follows the 10-byte descriptor: 45 + 10 = 55, with 2 colours of 3 bytes for 1
  // bit. The code size is then at 61 and the data starts at 62.
  EXPECT_EQ(info.localTable, (ByteRange{descriptor + 10, 6}));
  EXPECT_EQ(info.codeSize, 3);
  // Both blocks with their lengths, and the empty one; not the trailer.
  EXPECT_EQ(info.data, (ByteRange{descriptor + 10 + 6 + 1, 1 + 255 + 1 + 1 + 1}));
  // The data range is 259 bytes from offset 62, so it ends at 321, and only the trailer byte is
  // left.
  EXPECT_EQ(info.data.offset + info.data.size, file.size() - 1);
}

TEST(GifReader, OnlyTheFirstImageIsLookedAt) {
  // A second image cut short after the first one's end.
  const ByteWriter first = MakeGif(Changed<GifFields>([](GifFields& f) { f.trailer = false; }));
  // An image introducer and 6 of the 9 bytes that should follow it. Read as a first image, this
  // would be a descriptor cut short.
  const ByteWriter file = ByteWriter(first).U8(0x2C).U16(0).U16(0).U16(9);
  EXPECT_EQ(formats::ReadGif(file.View()).status, Status::Ok);
}

// The browsers' count: the loop count is the plays after the first, 0 for
// ever; the first extension that gives one counts, wherever it is.
TEST(GifReader, PlaysAsTheLoopExtensionSays) {
  using fixtures::Bytes;
  using fixtures::GifLoopExtension;
  const Bytes control = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};
  auto before = [&](std::vector<Bytes> extensions) {
    // Put last, so the graphic control stands directly before the image it belongs to and the
    // extensions under test come ahead of it.
    extensions.push_back(control);
    GifFields f;
    f.extensions = extensions;
    return f;
  };
  // An extension after the first image, before the trailer.
  auto after = [&](const Bytes& extension) {
    GifFields f = before({});
    // The trailer is left out and written by hand below, because the extension has to come between
    // the image and the trailer.
    f.trailer = false;
    return MakeGif(f).Append(extension).U8(0x3B);
  };
  Bytes cutShort = GifLoopExtension("NETSCAPE2.0", 4);
  cutShort[14] = 2;  // the sub-block too short for a count
  // Removes the high byte of the count, so the sub-block really is 2 bytes long and the empty
  // block after it is still found. Changing the length alone would shift the reading of what
  // follows.
  cutShort.erase(cutShort.begin() + 17);
  Bytes otherBlock = GifLoopExtension("NETSCAPE2.0", 4);
  otherBlock[15] = 2;  // the buffering sub-block, no count
  const struct {
    const char* name;
    ByteWriter file;
    // The stored count plus one, so 65535 gives 65536, which no longer fits 16 bits. 0 stays 0,
    // and a file without a usable count plays once.
    unsigned plays;
  } cases[] = {
      {"none", MakeGif(before({})), 1},
      {"for ever", MakeGif(before({GifLoopExtension("NETSCAPE2.0", 0)})), 0},
      {"one loop", MakeGif(before({GifLoopExtension("NETSCAPE2.0", 1)})), 2},
      {"the largest count", MakeGif(before({GifLoopExtension("NETSCAPE2.0", 65535)})), 65536},
      {"the older name", MakeGif(before({GifLoopExtension("ANIMEXTS1.0", 3)})), 4},
      {"another application", MakeGif(before({GifLoopExtension("XMP DataXMP", 0)})), 1},
      {"a sub-block too short", MakeGif(before({cutShort})), 1},
      {"another sub-block", MakeGif(before({otherBlock})), 1},
      {"the first of two", MakeGif(before({GifLoopExtension("NETSCAPE2.0", 2), GifLoopExtension("NETSCAPE2.0", 0)})),
       3},
      {"after the image", after(GifLoopExtension("NETSCAPE2.0", 0)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const formats::GifFrames read = formats::ReadGifFrames(c.file.View());
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.plays, c.plays);
  }
}

}  // namespace
