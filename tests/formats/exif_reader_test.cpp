/*
 * Checks the Exif readers on small files built in memory: first the orientation alone, then the
 * wider set of camera facts. A test sets the fields of a fixture, turns them into TIFF bytes,
 * wraps those in a JPEG or PNG where needed, and compares what the reader returns with values
 * written out by hand. The cutting tests instead try one length after another, and the mutation
 * test edits good files with a repeatable number sequence and checks ranges. The fixture defaults
 * carry much of this: MakeTiff({}) has to read as kRotated90, and TypicalCamera() has to agree
 * with TypicalExpected().
 */
#include "formats/exif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/exif.h"
#include "fixtures/tiff.h"
#include "formats/date_taken.h"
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
      // The name is streamed into the failure messages, since one EXPECT line serves 16
      // combinations of byte order and value.
      const std::string name = std::string(big ? "MM" : "II") + " value " + std::to_string(value);
      EXPECT_EQ(formats::TiffOrientation(tiff.View()), static_cast<int>(value)) << name;
      EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff).View()), static_cast<int>(value)) << name;
      EXPECT_EQ(formats::PngOrientation(MakeExifPng(tiff).View()), static_cast<int>(value)) << name;
    }
}

// The default fixture reads as kRotated90 while a missing orientation reads as kAsStored, so a
// reader that stops too early cannot pass by accident. The second argument of the two container
// builders puts other content in front of the Exif data.
TEST(ExifOrientation, FoundPastOtherBlocksAndChunks) {
  const ByteWriter tiff = MakeTiff({});
  EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff, true).View()), formats::kRotated90) << "after an XMP block";
  EXPECT_EQ(formats::PngOrientation(MakeExifPng(tiff, true).View()), formats::kRotated90) << "after the image data";
  TiffFields counted;
  // With a count of 1 the orientation is not found and with 2 it is, so it sits in the second
  // entry. The directory's own count bounds the search, even when the bytes of a further entry are
  // there.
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
  // Types are the numeric TIFF codes. The two odd SLONG rows test the full 32 bits: 0xFFFFFFFA is
  // -6 in two's complement, and 0x10006 has 6 in its low half, so a reader that kept only 16 bits
  // would wrongly answer kRotated90.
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
      // The bytes in tiff were built before this change, so the fixture has to be built again for
      // the new count to show. Even a type that is accepted with one value is refused with two.
      f.count = 2;
      EXPECT_EQ(formats::TiffOrientation(MakeTiff(f).View()), formats::kAsStored) << name << ", two of them";
    }
}

// Each of these is shown as stored, and none may read outside its bytes.
TEST(ExifOrientation, BrokenBlocksAreShownAsStored) {
  const ByteWriter good = MakeTiff({});
  // Builds a TIFF from default fields with one change. The lambda passed in must take its
  // TiffFields by reference, or the change would be made to a copy and lost.
  auto tiff = [](auto change) {
    TiffFields f;
    change(f);
    return MakeTiff(f);
  };
  ByteWriter cutJpeg = MakeExifJpeg(good);
  // Keeps 52 bytes: SOI 2, APP0 18, APP1 marker and length 4, "Exif\0\0" 6, TIFF header 8, entry
  // count 2 and one entry of 12. The APP1 length still tells of the whole block and so runs past
  // the end.
  cutJpeg.Resize(2 + 18 + 4 + 6 + 8 + 2 + 12);  // inside the orientation entry
  ByteWriter cutPng = MakeExifPng(good);
  // Keeps 63 bytes: signature 8, IHDR chunk 25 (length 4, type 4, data 13, CRC 4), the next
  // chunk's length and type 8, TIFF header and entry count 10, one entry 12.
  cutPng.Resize(8 + 25 + 8 + 10 + 12);
  ByteWriter afterScan;
  // SOI, then a start-of-scan marker whose length of 2 covers only the length field itself. The
  // search for Exif has to end here, because compressed image data follows a scan header.
  afterScan.U8(0xFF).U8(0xD8).U8(0xFF).U8(0xDA).U8(0).U8(2);
  // Kept in a variable because begin() and end() below must come from the same vector; two
  // separate calls of MakeExifJpeg would give iterators into different ones. The first two bytes
  // are skipped so that SOI is not written twice.
  const ByteWriter exifAfterScan = MakeExifJpeg(good);
  afterScan.Append(std::vector<std::uint8_t>(exifAfterScan.vector().begin() + 2, exifAfterScan.vector().end()));
  ByteWriter badPngLength = MakeExifPng(good);
  // Offset 8 comes right after the PNG signature, so this overwrites the length of the first
  // chunk. The reader must give up there rather than step to a position outside the file.
  badPngLength.PutU32(8, 0xFFFFFFF0);

  // The jpeg flag picks the reader for a row. Value 0x106 has 6 as its low byte, which would pass
  // for kRotated90 if the upper byte were dropped. The block of 2 + 6 + 8 + 2 + 12 = 30 bytes
  // counts its own length field and ends after one entry, though the file goes on. A length of 1
  // is impossible, as the field alone takes 2.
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
    // Both readers have the same signature, so the choice gives one function pointer that serves
    // the full bytes and the cut ones below.
    const auto read = c.jpeg ? formats::JpegOrientation : formats::TiffOrientation;
    EXPECT_EQ(read(c.file.View()), formats::kAsStored) << c.name;
    // Every shorter copy of the bytes is at worst as stored too.
    for (std::size_t size = 0; size < c.file.size(); ++size) {
      // Cutting must not turn a broken block into a valid one, for instance by hiding the part
      // that made the reader refuse it. Size 0 is included, so an empty view is read as well.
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
  // The bound is inclusive so that the uncut file is tried too; without it the last size would be
  // one byte short.
  for (std::size_t size = 0; size <= jpeg.size(); ++size)
    EXPECT_EQ(formats::JpegOrientation({jpeg.View().data, size}),
              size >= blockEnd ? formats::kRotated90 : formats::kAsStored)
        << "cut to " << size;
}

}  // namespace

namespace {

using fixtures::CameraFields;
using fixtures::ExifTag;
using fixtures::MakeCameraTiff;
using fixtures::TypicalCamera;
using formats::ExifFacts;

// What a test expects of the facts; texts as the reader gives them.
struct Expected {
  // The defaults stand for a fact that is not known: zeros, empty texts and kAsStored. A test case
  // sets only what its fixture holds, and ExpectFacts then also checks that nothing else was
  // found.
  formats::Orientation orientation = formats::kAsStored;
  std::string make, model;
  // The key's decimal digits are year, month, day, hour, minute and second: 2023:07:14 18:05:09
  // becomes 20230714180509. That exceeds 32 bits, hence the wider type. 0 means no usable date.
  std::uint64_t taken = 0;  // ExifDateTime::Key()
  // Numerator and denominator are compared separately because the reader hands fractions on as
  // written: 10/25000 stays so and does not become 1/2500.
  std::uint32_t exposureNum = 0, exposureDen = 0, fNum = 0, fDen = 0, focalNum = 0, focalDen = 0;
  std::uint32_t iso = 0;
};

// Written out by hand rather than derived from the fixture, so a change to TypicalCamera() needs
// the same change here. The aperture is 28/10, f/2.8, left unreduced.
Expected TypicalExpected() {
  Expected e;
  e.orientation = formats::kRotated90;
  e.make = "Canon";
  e.model = "Canon EOS 5D Mark IV";
  e.taken = 20230714180509ull;
  e.exposureNum = 1, e.exposureDen = 250, e.fNum = 28, e.fDen = 10, e.focalNum = 50, e.focalDen = 1;
  e.iso = 400;
  return e;
}

// Uses EXPECT and not ASSERT, so one wrong fact does not hide the others of the same case. The
// texts are compared up to their first NUL.
void ExpectFacts(const ExifFacts& f, const Expected& e, const std::string& name) {
  EXPECT_EQ(f.orientation, e.orientation) << name;
  EXPECT_EQ(std::string(f.make), e.make) << name;
  EXPECT_EQ(std::string(f.model), e.model) << name;
  EXPECT_EQ(f.taken.Key(), e.taken) << name;
  EXPECT_EQ(f.exposure.num, e.exposureNum) << name;
  EXPECT_EQ(f.exposure.den, e.exposureDen) << name;
  EXPECT_EQ(f.fNumber.num, e.fNum) << name;
  EXPECT_EQ(f.fNumber.den, e.fDen) << name;
  EXPECT_EQ(f.focalLength.num, e.focalNum) << name;
  EXPECT_EQ(f.focalLength.den, e.focalDen) << name;
  EXPECT_EQ(f.iso, e.iso) << name;
}

// Camera blocks as cameras and phones write them, read the same from a
// TIFF, a JPEG and a PNG in either byte order.
TEST(ExifFacts, CameraBlocksGiveEveryFactInBothByteOrdersAndAllThreeContainers) {
  struct Case {
    const char* name;
    CameraFields fields;
    Expected expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a Canon", TypicalCamera(), TypicalExpected()});
  {
    // Texts padded with spaces in a longer count, as Nikon writes them;
    // the time from a 1/2500 exposure written as 10/25000.
    CameraFields f;
    // An ExifTag is given as tag, type, numbers and text, with an optional count and value offset
    // after them. Tags 0x010F, 0x0110 and 0x0112 are make, model and orientation. The orientation
    // is 1 here, which is kAsStored, so the expected facts need not name it.
    f.first = {{0x010F, 2, {}, "NIKON CORPORATION"}, {0x0110, 2, {}, "NIKON D750      "}, {0x0112, 3, {1}, ""}};
    // The Exif directory's tags are exposure 0x829A, aperture 0x829D, ISO 0x8827, date 0x9003 and
    // focal length 0x920A. Type 5 takes its numbers in pairs: {1800, 10} is one fraction, 180 mm.
    f.exif = {{0x829A, 5, {10, 25000}, ""}, {0x829D, 5, {56, 10}, ""}, {0x8827, 3, {6400}, ""},
              {0x9003, 2, {}, "2019:12:31 23:59:59"}, {0x920A, 5, {1800, 10}, ""}};
    Expected e;
    e.make = "NIKON CORPORATION", e.model = "NIKON D750", e.taken = 20191231235959ull;
    e.exposureNum = 10, e.exposureDen = 25000, e.fNum = 56, e.fDen = 10, e.focalNum = 1800, e.focalDen = 10;
    e.iso = 6400;
    cases.push_back({"a Nikon", f, e});
  }
  {
    // A phone: the Exif link typed IFD, the ISO a LONG, a make short
    // enough to sit in its entry.
    CameraFields f;
    // The link must be followed for this type as well as for the default one; a SHORT link is
    // refused in the test of broken entries.
    f.exifLinkType = 13;
    // "LG" with its NUL takes 3 bytes and fits the 4-byte value field, while "LM-G710" takes 8 and
    // has to be stored elsewhere. The tags are also listed out of ascending order.
    f.first = {{0x0112, 3, {8}, ""}, {0x010F, 2, {}, "LG"}, {0x0110, 2, {}, "LM-G710"}};
    f.exif = {{0x8827, 4, {50}, ""}, {0x829D, 5, {8, 5}, ""}, {0x829A, 5, {1, 60}, ""},
              {0x920A, 5, {42, 10}, ""}, {0x9003, 2, {}, "2024:02:29 07:08:09"}};
    Expected e;
    e.orientation = formats::kRotated270, e.make = "LG", e.model = "LM-G710", e.taken = 20240229070809ull;
    e.exposureNum = 1, e.exposureDen = 60, e.fNum = 8, e.fDen = 5, e.focalNum = 42, e.focalDen = 10;
    e.iso = 50;
    cases.push_back({"a phone", f, e});
  }
  {
    // A scanner: a make and model, no Exif directory at all.
    CameraFields f;
    // Without the link, date, exposure, aperture, focal length and ISO are expected to keep their
    // zero defaults, while make and model from the first directory are still read.
    f.exifLink = false;
    f.first = {{0x010F, 2, {}, "EPSON"}, {0x0110, 2, {}, "Perfection V600"}};
    Expected e;
    e.make = "EPSON", e.model = "Perfection V600";
    cases.push_back({"a scanner", f, e});
  }
  for (const Case& c : cases)
    for (bool big : {false, true}) {
      // The case is copied because it runs once for each byte order and is itself const.
      CameraFields f = c.fields;
      f.bigEndian = big;
      const ByteWriter tiff = MakeCameraTiff(f);
      const std::string name = std::string(c.name) + (big ? " MM" : " II");
      ExpectFacts(formats::TiffExif(tiff.View()), c.expected, name + " TIFF");
      ExpectFacts(formats::JpegExif(MakeExifJpeg(tiff, true).View()), c.expected, name + " JPEG");
      ExpectFacts(formats::PngExif(MakeExifPng(tiff, true).View()), c.expected, name + " PNG");
      // FileExif is told nothing of the container and has to recognise it from the leading bytes,
      // so it must agree with the three readers called by name above.
      ExpectFacts(formats::FileExif(MakeExifJpeg(tiff).View()), c.expected, name + " JPEG, told by its start");
      ExpectFacts(formats::FileExif(MakeExifPng(tiff).View()), c.expected, name + " PNG, told by its start");
      ExpectFacts(formats::FileExif(tiff.View()), c.expected, name + " TIFF, told by its start");
      // The list's reader of dates agrees, given the whole file.
      const ByteWriter jpeg = MakeExifJpeg(tiff);
      formats::ExifDateTime at;
      const formats::Taken taken = formats::DateTaken(jpeg.View(), jpeg.size(), at);
      // A case without a date, such as the scanner, must answer None and also leave the key at 0,
      // as the next check requires.
      EXPECT_EQ(taken, c.expected.taken ? formats::Taken::Found : formats::Taken::None) << name;
      EXPECT_EQ(at.Key(), c.expected.taken) << name;
      EXPECT_EQ(formats::JpegOrientation(MakeExifJpeg(tiff).View()), c.expected.orientation) << name;
    }
}

// A broken entry leaves its own fact unknown and the others standing; no
// input is read outside its bytes, loops nowhere and overflows nothing.
TEST(ExifFacts, BrokenEntriesLeaveTheirFactUnknownAndTheRestStanding) {
  // Starts from a complete camera block and makes one change, so a difference in the facts can
  // only come from that change.
  auto typicalWith = [](auto change) {
    CameraFields f = TypicalCamera();
    change(f);
    return f;
  };
  // Swaps the whole entry in place, type, count and offset included, which keeps its position in
  // the directory. A tag that is not in the list changes nothing, so name one that TypicalCamera()
  // has.
  auto replace = [](std::vector<ExifTag>& tags, std::uint16_t tag, ExifTag with) {
    for (ExifTag& t : tags)
      if (t.tag == tag) t = with;
  };
  // Takes the facts by value, so the shared constant below stays whole for the next row.
  auto without = [](Expected e, auto change) {
    change(e);
    return e;
  };
  const Expected all = TypicalExpected();
  // Clears what comes from the Exif directory. Orientation, make and model live in the first
  // directory and must outlast a bad link.
  auto noExif = [](Expected& e) {
    e.taken = 0, e.exposureNum = e.exposureDen = e.fNum = e.fDen = e.focalNum = e.focalDen = 0, e.iso = 0;
  };
  const struct {
    const char* name;
    CameraFields fields;
    Expected expected;
  } cases[] = {
      {"Exif link past the end", typicalWith([](CameraFields& f) { f.exifLinkOffset = 0xFFFFFFF0; }),
       without(all, noExif)},
      {"Exif link to the header", typicalWith([](CameraFields& f) { f.exifLinkOffset = 0; }), without(all, noExif)},
      // The first directory read again as the Exif one holds none of its tags.
      {"Exif link to the first directory", typicalWith([](CameraFields& f) { f.exifLinkOffset = 8; }),
       without(all, noExif)},
      {"Exif link as a SHORT", typicalWith([](CameraFields& f) { f.exifLinkType = 3; }), without(all, noExif)},
      {"first directory linking to itself", typicalWith([](CameraFields& f) { f.nextDirectory = 8; }), all},
      {"make's count overflowing", typicalWith([&](CameraFields& f) {
         replace(f.first, 0x010F, {0x010F, 2, {}, "Canon", 0xFFFFFFFF});
       }),
       without(all, [](Expected& e) { e.make.clear(); })},
      {"make past the end", typicalWith([&](CameraFields& f) {
         // A count of -1 leaves the count to the fixture, so only the offset is wrong. "Canon" and
         // its NUL take 6 bytes: 0xFFFFFFFC + 6 is 2 in 32 bits, an end that would seem to lie
         // inside the block. The range check must not wrap like that.
         replace(f.first, 0x010F, {0x010F, 2, {}, "Canon", -1, 0xFFFFFFFC});
       }),
       without(all, [](Expected& e) { e.make.clear(); })},
      {"model as a SHORT", typicalWith([&](CameraFields& f) {
         // The bytes are readable text, but the type says SHORT. The type decides, and a model is
         // not taken from numbers.
         replace(f.first, 0x0110, {0x0110, 3, {}, "Canon EOS", 10});
       }),
       without(all, [](Expected& e) { e.model.clear(); })},
      // 0x20000001 fractions of 8 bytes: 2^32 + 8 bytes, 8 in 32 bits.
      {"exposure's count overflowing 32 bits", typicalWith([&](CameraFields& f) {
         replace(f.exif, 0x829A, {0x829A, 5, {1, 250}, "", 0x20000001});
       }),
       without(all, [](Expected& e) { e.exposureNum = e.exposureDen = 0; })},
      {"exposure as a LONG", typicalWith([&](CameraFields& f) { replace(f.exif, 0x829A, {0x829A, 4, {250}, ""}); }),
       without(all, [](Expected& e) { e.exposureNum = e.exposureDen = 0; })},
      {"aperture over 0", typicalWith([&](CameraFields& f) { replace(f.exif, 0x829D, {0x829D, 5, {28, 0}, ""}); }),
       without(all, [](Expected& e) { e.fNum = 28, e.fDen = 0; })},
      {"aperture past the end", typicalWith([&](CameraFields& f) {
         // 0x7FFFFFFF is the largest signed 32-bit number, and 8 bytes from there end at
         // 0x80000007, which would be negative in a signed sum. The fact ends as 0/0, unlike the
         // aperture over 0 above, whose 28/0 is kept as read.
         replace(f.exif, 0x829D, {0x829D, 5, {28, 10}, "", -1, 0x7FFFFFFF});
       }),
       without(all, [](Expected& e) { e.fNum = e.fDen = 0; })},
      {"ISO as a fraction", typicalWith([&](CameraFields& f) { replace(f.exif, 0x8827, {0x8827, 5, {400, 1}, ""}); }),
       without(all, [](Expected& e) { e.iso = 0; })},
      {"no ISO values", typicalWith([&](CameraFields& f) { replace(f.exif, 0x8827, {0x8827, 3, {}, "", 0}); }),
       without(all, [](Expected& e) { e.iso = 0; })},
      {"date unknown to the camera", typicalWith([&](CameraFields& f) {
         replace(f.exif, 0x9003, {0x9003, 2, {}, "    :  :     :  :  "});
       }),
       without(all, [](Expected& e) { e.taken = 0; })},
      {"date of zeros", typicalWith([&](CameraFields& f) {
         replace(f.exif, 0x9003, {0x9003, 2, {}, "0000:00:00 00:00:00"});
       }),
       without(all, [](Expected& e) { e.taken = 0; })},
      {"month 13", typicalWith([&](CameraFields& f) {
         // One field out of range discards the entire date; year, day and time are not kept on
         // their own.
         replace(f.exif, 0x9003, {0x9003, 2, {}, "2023:13:14 18:05:09"});
       }),
       without(all, [](Expected& e) { e.taken = 0; })},
      {"date cut short", typicalWith([&](CameraFields& f) {
         // 16 characters instead of 19. The missing seconds are not taken as 0.
         replace(f.exif, 0x9003, {0x9003, 2, {}, "2023:07:14 18:05"});
       }),
       without(all, [](Expected& e) { e.taken = 0; })},
      {"date as UNDEFINED", typicalWith([&](CameraFields& f) {
         // The count of 20 is the 19 characters and a NUL, just as a text entry would have, so the
         // type is the only thing wrong.
         replace(f.exif, 0x9003, {0x9003, 7, {}, "2023:07:14 18:05:09", 20});
       }),
       without(all, [](Expected& e) { e.taken = 0; })},
      {"control bytes and a long model", typicalWith([&](CameraFields& f) {
         // Bytes that are not printable ASCII become '?' one by one, so the two bytes of the UTF-8
         // letter at the end give two. The escape \x01 ends before 'n' because that is no hex
         // digit; a letter from a to f there would be drawn into it.
         replace(f.first, 0x010F, {0x010F, 2, {}, "Ca\x01non\xC3\xA9"});
         // 100 characters are shortened to 63 rather than refused, so a long text still gives a
         // fact.
         replace(f.first, 0x0110, {0x0110, 2, {}, std::string(100, 'M')});
       }),
       without(all, [](Expected& e) { e.make = "Ca?non??", e.model = std::string(63, 'M'); })},
      // Of two entries of a tag the first counts, as for the orientation.
      {"two apertures", typicalWith([&](CameraFields& f) { f.exif.push_back({0x829D, 5, {40, 10}, ""}); }), all},
      // Entries past the real ones are the values' bytes, then the end.
      {"Exif directory counting more entries than there are",
       typicalWith([&](CameraFields& f) { f.exifCount = 0xFFFF; }), all},
  };
  for (const auto& c : cases)
    for (bool big : {false, true}) {
      CameraFields f = c.fields;
      f.bigEndian = big;
      const ByteWriter tiff = MakeCameraTiff(f);
      const std::string name = std::string(c.name) + (big ? " MM" : " II");
      ExpectFacts(formats::TiffExif(tiff.View()), c.expected, name);
      ExpectFacts(formats::JpegExif(MakeExifJpeg(tiff).View()), c.expected, name + " in a JPEG");
    }
}

// Every shorter copy of a camera's block reads without a fault, and each
// fact it gives is the whole block's: a cut never makes up a value.
TEST(ExifFacts, CutCopiesGiveOnlyFactsOfTheWhole) {
  for (bool big : {false, true}) {
    CameraFields f = TypicalCamera();
    f.bigEndian = big;
    const ByteWriter tiff = MakeCameraTiff(f);
    // The facts of the uncut block are the reference, so the test needs no table and follows any
    // change to TypicalCamera().
    const ExifFacts whole = formats::TiffExif(tiff.View());
    for (std::size_t size = 0; size < tiff.size(); ++size) {
      const ExifFacts cut = formats::TiffExif({tiff.View().data, size});
      const std::string name = std::string(big ? "MM" : "II") + " cut to " + std::to_string(size);
      // A missing fact is fine, a different one is not. A text whose end is cut off must be
      // dropped: "Can" in place of "Canon" would fail here.
      if (cut.make[0]) { EXPECT_STREQ(cut.make, whole.make) << name; }
      if (cut.model[0]) { EXPECT_STREQ(cut.model, whole.model) << name; }
      if (cut.taken.Known()) { EXPECT_EQ(cut.taken.Key(), whole.taken.Key()) << name; }
      if (cut.exposure.Known()) { EXPECT_EQ(cut.exposure.den, whole.exposure.den) << name; }
      if (cut.fNumber.Known()) { EXPECT_EQ(cut.fNumber.num, whole.fNumber.num) << name; }
      if (cut.focalLength.Known()) { EXPECT_EQ(cut.focalLength.num, whole.focalLength.num) << name; }
      if (cut.iso) { EXPECT_EQ(cut.iso, whole.iso) << name; }
      // kAsStored is both a stored value and the answer for no orientation, so it cannot show
      // whether the entry was found and is left out.
      if (cut.orientation != formats::kAsStored) { EXPECT_EQ(cut.orientation, whole.orientation) << name; }
    }
  }
}

// Tells whether a text is one the reader may give: closed by a NUL inside the array, printable
// ASCII only, no space at the end. Taking the array by reference keeps its size in the type, so a
// buffer of another length does not compile.
bool SaneText(const char (&text)[formats::kExifTextSize]) {
  std::size_t n = 0;
  // The bound is tested first, so an array without a NUL is not read past its end.
  while (n < formats::kExifTextSize && text[n]) {
    // Holds whether char is signed or not: a byte of 0x80 or more is either negative and below
    // 0x20, or at least 0x7F.
    if (text[n] < 0x20 || text[n] >= 0x7F) return false;
    ++n;
  }
  // n below the array size means the loop stopped at a NUL. The test for n == 0 comes before
  // text[n - 1], which does not exist for an empty text.
  return n < formats::kExifTextSize && (n == 0 || text[n - 1] != ' ');
}

// Thousands of camera blocks with bytes changed, cut, or lengthened: none
// reads outside its bytes (the sanitized build of this suite sees every
// read), and whatever is found is a value the facts can hold.
TEST(ExifFacts, MutatedBlocksGiveSaneFacts) {
  std::vector<ByteWriter> seeds;
  for (bool big : {false, true}) {
    CameraFields f = TypicalCamera();
    f.bigEndian = big;
    seeds.push_back(MakeExifJpeg(MakeCameraTiff(f)));
  }
  // A fixed start makes the sequence the same each time, so the run number in a failure message is
  // enough to repeat it.
  std::uint32_t state = 12345;
  auto next = [&state] {
    // Unsigned arithmetic wraps at 2^32 by definition, which this generator relies on.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly; the lowest one merely alternates. Dropping
    // 8 bits keeps them out of the small remainders taken below.
    return state >> 8;
  };
  int sane = 0, withFacts = 0;
  const int kRuns = 4000;
  for (int run = 0; run < kRuns; ++run) {
    // Starts from a fresh copy, so edits do not pile up from run to run. Even runs use the
    // little-endian seed, odd runs the big-endian one.
    std::vector<std::uint8_t> bytes = seeds[run % 2].vector();
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < edits; ++i) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 5) {
        case 0: bytes[at] = static_cast<std::uint8_t>(next()); break;
        case 1: bytes[at] = 0xFF; break;
        case 2: bytes[at] ^= static_cast<std::uint8_t>(1u << (next() % 8)); break;
        // Keeps at least one byte, because a later edit of the same run takes a remainder by
        // bytes.size() and must not divide by 0.
        case 3: bytes.resize(std::max<std::size_t>(at, 1)); break;
        // Inserting shifts what follows by one, so lengths and offsets written earlier no longer
        // match the places they point to.
        default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(next()));
      }
    }
    const ExifFacts f = formats::JpegExif({bytes.data(), bytes.size()});
    const formats::ExifDateTime& t = f.taken;
    // An unknown time has no fields to check. Second 60 is allowed for a leap second.
    const bool timeSane = !t.Known() || (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
                                         t.hour <= 23 && t.minute <= 59 && t.second <= 60);
    // FileExif is compared only while the bytes still start with the JPEG marker FF D8, since
    // otherwise it may take the file for something else. The size test comes first so that
    // bytes[0] and bytes[1] exist.
    const bool ok = f.orientation >= 1 && f.orientation <= 8 && SaneText(f.make) && SaneText(f.model) && timeSane &&
                    (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8 ||
                     formats::FileExif({bytes.data(), bytes.size()}).taken.Key() == t.Key());
    EXPECT_TRUE(ok) << "run " << run;
    sane += ok;
    withFacts += f.AnyPhotoFact();
  }
  EXPECT_EQ(sane, kRuns);
  // Most changes leave most of the block: the runs did reach the facts.
  EXPECT_GT(withFacts, kRuns / 4);
}

}  // namespace
