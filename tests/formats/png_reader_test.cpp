/*
 * Builds PNG files in memory, sound and damaged, and checks what ReadPng reports about them:
 * status, fault, size and the chunks it walked. Files are put together from chunk specs whose
 * stated length can differ from the data they carry, which is how the damaged ones are made. The
 * pixel data is a mere pattern, since only the header and the chunk structure matter here.
 */
#include "formats/png_reader.h"

#include <gtest/gtest.h>

#include "fixtures/bytes.h"
#include "fixtures/png.h"
#include "printers.h"

namespace {

using formats::PngFault;
using formats::Status;
using fixtures::ByteWriter;
using fixtures::MakePng;
using fixtures::PngChunkSpec;
using fixtures::PngHeaderChunk;

const PngChunkSpec kData{"IDAT", ByteWriter().Pattern(20).vector()};
const PngChunkSpec kEnd{"IEND", {}};

// Works on a copy, so the original can be used again. less must not exceed the file's size, or the
// unsigned subtraction wraps.
ByteWriter Cut(const ByteWriter& file, std::size_t less) { return ByteWriter(file).Resize(file.size() - less); }

TEST(PngReader, StatusAndFaultOfEachShape) {
  const ByteWriter good = MakePng(640, 480);
  // PNG fixes the header's data at 13 bytes; this one carries 12.
  PngChunkSpec shortHeader = PngHeaderChunk(640, 480);
  shortHeader.data.pop_back();
  PngChunkSpec dataTooLong = kData;
  // One more than the 20 bytes present. The next chunk is then read one byte late, where the bytes
  // 00 00 00 'I' make a length of 73, far more than is left.
  dataTooLong.length = 21;
  PngChunkSpec endClaimingAll = kEnd;
  // Adding a chunk's 12 bytes of framing to this in 32 bits would wrap round to 11 and seem to
  // fit.
  endClaimingAll.length = 0xFFFFFFFF;
  struct Case {
    const char* name;
    ByteWriter file;
    PngFault fault;
  };
  const Case cases[] = {
      {"Good", good, PngFault::None},
      {"Empty", ByteWriter(), PngFault::NotPng},
      {"SignatureCut", ByteWriter().Text("\x89PNG\r\n\x1a"), PngFault::NotPng},
      {"Text", ByteWriter().Text("Hello, world! This is text."), PngFault::NotPng},
      {"SignatureOnly", MakePng(std::vector<PngChunkSpec>{}), PngFault::NoHeader},
      {"DataBeforeHeader", MakePng({kData, PngHeaderChunk(640, 480), kEnd}), PngFault::NoHeader},
      {"HeaderOf12Bytes", MakePng({shortHeader, kData, kEnd}), PngFault::NoHeader},
      {"HeaderCut", Cut(MakePng({PngHeaderChunk(640, 480)}), 5), PngFault::NoHeader},
      {"WidthZero", MakePng(0, 480), PngFault::BadSize},
      {"HeightZero", MakePng(640, 0), PngFault::BadSize},
      {"Width2To31", MakePng(0x80000000u, 1), PngFault::BadSize},
      {"DataLongerThanTheFile", MakePng({PngHeaderChunk(640, 480), dataTooLong, kEnd}), PngFault::ChunkPastEnd},
      {"EndClaimingAll", MakePng({PngHeaderChunk(640, 480), kData, endClaimingAll}), PngFault::ChunkPastEnd},
      {"CutInsideTheEndsChecksum", Cut(good, 2), PngFault::ChunkPastEnd},
      {"CutInsideTheData", Cut(good, 20), PngFault::ChunkPastEnd},
      {"BytesAfterTheLastWholeChunk", ByteWriter(MakePng({PngHeaderChunk(640, 480), kData})).Fill(5),
       PngFault::ChunkPastEnd},
      // What follows IEND is not looked at; a file may also stop after any
      // whole chunk, the decoder deciding whether that is enough.
      {"BytesAfterTheEnd", ByteWriter(good).Fill(5, 0xFF), PngFault::None},
      {"NoEnd", MakePng({PngHeaderChunk(640, 480), kData}), PngFault::None},
      {"HeaderAlone", MakePng({PngHeaderChunk(640, 480)}), PngFault::None},
  };
  for (const Case& c : cases) {
    const formats::PngInfo info = formats::ReadPng(c.file.View());
    EXPECT_EQ(info.fault, c.fault) << c.name;
    // Each fault here must come with Invalid, and None with Ok.
    EXPECT_EQ(info.status, c.fault == PngFault::None ? Status::Ok : Status::Invalid) << c.name;
  }
}

TEST(PngReader, TheSizeComesFromTheHeaderWhateverTheDataHolds) {
  // The last size is the largest PNG allows, 2^31 - 1 each way; the case table above has 2^31
  // refused.
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{1, 1}, {640, 480}, {25200, 33300}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& s : sizes) {
    const formats::PngInfo info = formats::ReadPng(MakePng(s.width, s.height).View());
    // Stops the test at a failure, as the fields below are only worth comparing once the file has
    // been accepted.
    ASSERT_EQ(info.status, Status::Ok) << s.width;
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);
    EXPECT_EQ(info.chunkCount, 3u);
    EXPECT_TRUE(info.hasEnd);
  }
}

TEST(PngReader, TheWalkStopsAtTheEndChunk) {
  PngChunkSpec broken = kData;
  // Claims 1000 bytes but carries 20, which would be a chunk past the end if the walk reached it.
  broken.length = 1000;
  const formats::PngInfo info =
      formats::ReadPng(MakePng({PngHeaderChunk(4, 2), {"eXIf", {1, 2}}, kData, kEnd, broken}).View());
  EXPECT_EQ(info.status, Status::Ok);
  // Header, eXIf, data and end are counted, and the broken chunk after them is not.
  EXPECT_EQ(info.chunkCount, 4u);
  EXPECT_TRUE(info.hasEnd);
}

}  // namespace
