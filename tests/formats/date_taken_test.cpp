#include "formats/date_taken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/date_taken.h"
#include "fixtures/exif.h"

namespace {

using fixtures::ByteWriter;
using fixtures::DateTakenFields;
using fixtures::DateTakenTiff;
using formats::Taken;
using formats::ExifDateTime;

Taken Read(const fixtures::Bytes& file, ExifDateTime& at) {
  return formats::DateTaken({file.data(), file.size()}, file.size(), at);
}

// The three containers around one TIFF structure.
struct Container {
  const char* name;
  fixtures::Bytes (*wrap)(const fixtures::Bytes& tiff);
};
const Container kContainers[] = {
    {"TIFF", [](const fixtures::Bytes& tiff) { return tiff; }},
    {"JPEG", [](const fixtures::Bytes& tiff) { return fixtures::MakeExifJpeg(ByteWriter(tiff)).vector(); }},
    {"PNG", [](const fixtures::Bytes& tiff) { return fixtures::MakeExifPng(ByteWriter(tiff)).vector(); }},
};

TEST(DateTaken, DatesTheCamerasWriteAndTheOnesThatAreNone) {
  const struct {
    const char* what;
    void (*change)(DateTakenFields&);
    bool found;
    ExifDateTime at;
  } cases[] = {
      {"as cameras write it", [](DateTakenFields&) {}, true, {2021, 5, 1, 10, 20, 30}},
      {"big-endian", [](DateTakenFields& f) { f.bigEndian = true; }, true, {2021, 5, 1, 10, 20, 30}},
      {"without its closing zero", [](DateTakenFields& f) { f.dateCount = 19; }, true, {2021, 5, 1, 10, 20, 30}},
      {"dashes in the date", [](DateTakenFields& f) { f.date = "1999-12-31 23:59:59"; }, true,
       {1999, 12, 31, 23, 59, 59}},
      {"the 29th of February of a leap year", [](DateTakenFields& f) { f.date = "2000:02:29 00:00:00"; }, true,
       {2000, 2, 29, 0, 0, 0}},
      {"the pointer as an IFD", [](DateTakenFields& f) { f.pointerType = 13; }, true, {2021, 5, 1, 10, 20, 30}},
      {"a clock never set: blanks", [](DateTakenFields& f) { f.date = "    :  :     :  :  "; }, false, {}},
      {"a clock never set: zeros", [](DateTakenFields& f) { f.date = "0000:00:00 00:00:00"; }, false, {}},
      {"the 29th of February of another year", [](DateTakenFields& f) { f.date = "2021:02:29 10:00:00"; }, false,
       {}},
      {"the 13th month", [](DateTakenFields& f) { f.date = "2021:13:01 10:00:00"; }, false, {}},
      {"hour 24", [](DateTakenFields& f) { f.date = "2021:05:01 24:00:00"; }, false, {}},
      {"a date alone", [](DateTakenFields& f) { f.date = "2021:05:01"; }, false, {}},
      {"no Exif directory", [](DateTakenFields& f) { f.pointer = false; }, false, {}},
      {"the pointer as a SHORT", [](DateTakenFields& f) { f.pointerType = 3; }, false, {}},
      {"the pointer past the end", [](DateTakenFields& f) { f.exifOffset = 5000; }, false, {}},
      {"the pointer at the first directory, which has no date",
       [](DateTakenFields& f) { f.exifOffset = 8; }, false, {}},
      {"the date written at digitising only", [](DateTakenFields& f) { f.dateTag = 0x9004; }, false, {}},
      {"the date as bytes", [](DateTakenFields& f) { f.dateType = 7; }, false, {}},
      {"too short a count", [](DateTakenFields& f) { f.dateCount = 10; }, false, {}},
  };
  for (const auto& c : cases)
    for (const Container& container : kContainers) {
      SCOPED_TRACE(std::string(c.what) + " in " + container.name);
      DateTakenFields f;
      c.change(f);
      ExifDateTime at{1, 1, 1, 1, 1, 1};
      const Taken taken = Read(container.wrap(DateTakenTiff(f)), at);
      EXPECT_EQ(taken, c.found ? Taken::Found : Taken::None);
      if (c.found) {
        EXPECT_TRUE(at == c.at) << at.year << "-" << at.month << "-" << at.day << " " << at.hour << ":" << at.minute
                                << ":" << at.second;
      }
    }
}

TEST(DateTaken, FilesWithoutAnyAreNone) {
  ExifDateTime at;
  const fixtures::Bytes plainJpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x02};
  const fixtures::Bytes bmp = {'B', 'M', 0, 0, 0, 0};
  EXPECT_EQ(Read(plainJpeg, at), Taken::None);
  EXPECT_EQ(Read(bmp, at), Taken::None);
  EXPECT_EQ(Read({}, at), Taken::None);
  // A PNG's block after the pixels is not looked for: it would cost reading
  // through them for every picture without one.
  EXPECT_EQ(Read(fixtures::MakeExifPng(ByteWriter(DateTakenTiff()), true).vector(), at), Taken::None);
}

// Given the start of a file, the reader asks for more where the structure
// goes on, and never gives a date it has not read whole; given a file cut
// there, it finds none.
TEST(DateTaken, TheStartOfAFileAsksForMoreAndACutFileHasNone) {
  for (const Container& container : kContainers)
    for (bool big : {false, true}) {
      DateTakenFields f;
      f.bigEndian = big;
      const fixtures::Bytes file = container.wrap(DateTakenTiff(f));
      for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(std::string(container.name) + (big ? " MM" : " II") + ", first " + std::to_string(n) +
                     " bytes of " + std::to_string(file.size()));
        ExifDateTime at;
        const Taken part = formats::DateTaken({file.data(), n}, file.size(), at);
        EXPECT_TRUE(part == Taken::NeedMore || (part == Taken::Found && at == ExifDateTime{2021, 5, 1, 10, 20, 30}))
            << static_cast<int>(part);
        const fixtures::Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(Read(cut, at), Taken::NeedMore);
      }
    }
}

}  // namespace
