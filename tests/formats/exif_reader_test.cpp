#include "formats/exif_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/bytes.h"
#include "fixtures/exif.h"
#include "fixtures/tiff.h"
#include "printers.h"

namespace {

using formats::Orientation;
using fixtures::ByteWriter;
using fixtures::MakeExifJpeg;
using fixtures::MakeExifPng;
using fixtures::MakeTiff;
using fixtures::TiffFields;

TEST(ExifOrientation, EveryValueInBothByteOrdersAndAllThreeContainers) {
  for (bool big : {false, true})
    for (std::uint32_t value = 1; value <= 8; ++value) {
      TiffFields f;
      f.bigEndian = big;
      f.value = value;
      const ByteWriter tiff = MakeTiff(f);
      const std::string name = std::string(big ? "MM" : "II") + " value " + std::to_string(value);
      EXPECT_EQ(formats::TiffOrientation(tiff.View()), static_cast<int>(value)) << name;
      EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff).View()), static_cast<int>(value)) << name;
      EXPECT_EQ(formats::PngOrientation(MakeExifPng(tiff).View()), static_cast<int>(value)) << name;
    }
}

TEST(ExifOrientation, FoundPastOtherBlocksAndChunks) {
  const ByteWriter tiff = MakeTiff({});
  EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff, true).View()), formats::kRotated90) << "after an XMP block";
  EXPECT_EQ(formats::PngOrientation(MakeExifPng(tiff, true).View()), formats::kRotated90) << "after the image data";
  TiffFields counted;
  counted.entries = 1;
  EXPECT_EQ(formats::TiffOrientation(MakeTiff(counted).View()), formats::kAsStored) << "past the entry count";
  counted.entries = 2;
  EXPECT_EQ(formats::TiffOrientation(MakeTiff(counted).View()), formats::kRotated90) << "the last counted entry";
  TiffFields farDirectory;
  farDirectory.gap = 32;
  farDirectory.bigEndian = true;
  EXPECT_EQ(formats::TiffOrientation(MakeTiff(farDirectory).View()), formats::kRotated90) << "directory further on";
}

// One value as SHORT, LONG or SLONG counts, as other readers take it (a
// Panasonic DMC-GF1 writes an SLONG); the other types do not.
TEST(ExifOrientation, OneValueStoredAsShortLongOrSignedLongCounts) {
  const struct {
    const char* name;
    std::uint16_t type;
    std::uint32_t value;
    Orientation expected;
  } cases[] = {
      {"SHORT", 3, 6, formats::kRotated90},
      {"LONG", 4, 8, formats::kRotated270},
      {"LONG 3", 4, 3, formats::kRotated180},
      {"SLONG", 9, 6, formats::kRotated90},
      {"SLONG 8", 9, 8, formats::kRotated270},
      {"SLONG -6", 9, 0xFFFFFFFAu, formats::kAsStored},
      {"SLONG 0x10006", 9, 0x10006, formats::kAsStored},
      {"BYTE", 1, 6, formats::kAsStored},
      {"RATIONAL", 5, 6, formats::kAsStored},
      {"SSHORT", 8, 6, formats::kAsStored},
      {"UNDEFINED", 7, 6, formats::kAsStored},
  };
  for (bool big : {false, true})
    for (const auto& c : cases) {
      TiffFields f;
      f.bigEndian = big;
      f.type = c.type;
      f.value = c.value;
      const ByteWriter tiff = MakeTiff(f);
      const std::string name = std::string(big ? "MM " : "II ") + c.name;
      EXPECT_EQ(formats::TiffOrientation(tiff.View()), c.expected) << name;
      EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff).View()), c.expected) << name << " in a JPEG";
      EXPECT_EQ(formats::PngOrientation(MakeExifPng(tiff).View()), c.expected) << name << " in a PNG";
      f.count = 2;
      EXPECT_EQ(formats::TiffOrientation(MakeTiff(f).View()), formats::kAsStored) << name << ", two of them";
    }
}

// Each of these is shown as stored, and none may read outside its bytes.
TEST(ExifOrientation, BrokenBlocksAreShownAsStored) {
  const ByteWriter good = MakeTiff({});
  auto tiff = [](auto change) {
    TiffFields f;
    change(f);
    return MakeTiff(f);
  };
  ByteWriter cutJpeg = MakeExifJpeg(good);
  cutJpeg.Resize(2 + 18 + 4 + 6 + 8 + 2 + 12);  // inside the orientation entry
  ByteWriter cutPng = MakeExifPng(good);
  cutPng.Resize(8 + 25 + 8 + 10 + 12);
  ByteWriter afterScan;
  afterScan.U8(0xFF).U8(0xD8).U8(0xFF).U8(0xDA).U8(0).U8(2);
  const ByteWriter exifAfterScan = MakeExifJpeg(good);
  afterScan.Append(std::vector<std::uint8_t>(exifAfterScan.vector().begin() + 2, exifAfterScan.vector().end()));
  ByteWriter badPngLength = MakeExifPng(good);
  badPngLength.PutU32(8, 0xFFFFFFF0);

  const struct {
    const char* name;
    ByteWriter file;
    bool jpeg;
  } cases[] = {
      {"no value", tiff([](TiffFields& f) { f.value = 0; }), false},
      {"value 9", tiff([](TiffFields& f) { f.value = 9; }), false},
      {"value 0x106", tiff([](TiffFields& f) { f.value = 0x106; }), false},
      {"text type", tiff([](TiffFields& f) { f.type = 2; }), false},
      {"two values", tiff([](TiffFields& f) { f.count = 2; }), false},
      {"no such tag", tiff([](TiffFields& f) { f.tag = 0x0113; }), false},
      {"wrong magic", tiff([](TiffFields& f) { f.magic = 43; }), false},
      {"directory past the end", tiff([](TiffFields& f) { f.directoryOffset = 0xFFFFFFF0u; }), false},
      {"directory on the header", tiff([](TiffFields& f) { f.directoryOffset = 0; }), false},
      {"more entries than bytes", tiff([](TiffFields& f) { f.entries = 0xFFFF, f.tag = 0x0113; }), false},
      // The only directory links to itself: nothing follows the link.
      {"looping directory", tiff([](TiffFields& f) { f.tag = 0x0113, f.nextDirectory = 8; }), false},
      {"empty", ByteWriter(), false},
      {"header only", ByteWriter().Text("II").U16(42), false},
      {"cut inside the entry", cutJpeg, true},
      {"block longer than the file", MakeExifJpeg(good, false, 0xFFFF), true},
      {"block length 1", MakeExifJpeg(good, false, 1), true},
      {"block too short for its TIFF", MakeExifJpeg(good, false, 2 + 6 + 8 + 2 + 12), true},
      {"Exif after the scan", afterScan, true},
      {"no start marker", ByteWriter().U8(0xFF).U8(0xE1).Append(good.vector()), true},
  };
  for (const auto& c : cases) {
    const auto read = c.jpeg ? formats::JpegOrientation : formats::TiffOrientation;
    EXPECT_EQ(read(c.file.View()), formats::kAsStored) << c.name;
    // Every shorter copy of the bytes is at worst as stored too.
    for (std::size_t size = 0; size < c.file.size(); ++size) {
      const Orientation o = read({c.file.View().data, size});
      EXPECT_EQ(o, formats::kAsStored) << c.name << " cut to " << size;
    }
  }
  EXPECT_EQ(formats::PngOrientation(cutPng.View()), formats::kAsStored) << "PNG cut inside the entry";
  EXPECT_EQ(formats::PngOrientation(badPngLength.View()), formats::kAsStored) << "PNG chunk longer than the file";
  EXPECT_EQ(formats::PngOrientation(good.View()), formats::kAsStored) << "TIFF bytes as PNG";
  EXPECT_EQ(formats::JpegOrientation(MakeExifPng(good).View()), formats::kAsStored) << "PNG as JPEG";
}

TEST(ExifOrientation, CutCopiesOfAGoodFileReadAsStoredUntilTheExifBlockIsWhole) {
  const ByteWriter tiff = MakeTiff({});
  const ByteWriter jpeg = MakeExifJpeg(tiff);
  // SOI, APP0 (18 bytes), the APP1 marker and length, "Exif\0\0", the TIFF.
  const std::size_t blockEnd = 2 + 18 + 4 + 6 + tiff.size();
  for (std::size_t size = 0; size <= jpeg.size(); ++size)
    EXPECT_EQ(formats::JpegOrientation({jpeg.View().data, size}),
              size >= blockEnd ? formats::kRotated90 : formats::kAsStored)
        << "cut to " << size;
}

}  // namespace
