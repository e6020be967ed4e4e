// The numbers in "JPEG error #N" are libjpeg 6b's, whichever interface the
// library was built with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include <jpeglib.h>

#include <jerror.h>

#include "formats/jpeg_error_codes.h"

namespace {

// jerror.h's list as a library built with the 8 interface numbers it: the
// order MSYS2's libjpeg-turbo package has.
#pragma push_macro("JPEG_LIB_VERSION")
#undef JPEG_LIB_VERSION
#define JPEG_LIB_VERSION 80
const char* const EightNames[] = {
#define JMESSAGE(code, string) #code,
#include <jerror.h>
};
#pragma pop_macro("JPEG_LIB_VERSION")

int EightNumberOf(const char* name) {
  for (std::size_t i = 0; i < std::size(EightNames); ++i)
    if (std::strcmp(EightNames[i], name) == 0) return static_cast<int>(i);
  return -1;
}

struct Code {
  int library;        // this library's own code for the message
  const char* name;
  int sixB;           // what the user sees
  int eight;          // what the 8 interface calls it
  const char* text;   // the library's own message text
};

// The codes the program reports (27 for a conversion it cannot do, 42 for
// no data, 52 and 53 for damaged files and files that are no JPEG) and a
// few more that damaged files bring.
const Code Codes[] = {
    {JERR_CONVERSION_NOTIMPL, "JERR_CONVERSION_NOTIMPL", 27, 28, "Unsupported color conversion request"},
    {JERR_INPUT_EMPTY, "JERR_INPUT_EMPTY", 42, 43, "Empty input file"},
    {JERR_INPUT_EOF, "JERR_INPUT_EOF", 43, 44, "Premature end of input file"},
    {JERR_NO_IMAGE, "JERR_NO_IMAGE", 51, 53, "JPEG datastream contains no image"},
    {JERR_NO_QUANT_TABLE, "JERR_NO_QUANT_TABLE", 52, 54, "Quantization table 0x%02x was not defined"},
    {JERR_NO_SOI, "JERR_NO_SOI", 53, 55, "Not a JPEG file: starts with 0x%02x 0x%02x"},
    {JERR_BAD_HUFF_TABLE, "JERR_BAD_HUFF_TABLE", 8, 9, "Bogus Huffman table definition"},
    {JERR_SOF_UNSUPPORTED, "JERR_SOF_UNSUPPORTED", 60, 62, "Unsupported JPEG process: SOF type 0x%02x"},
    {JERR_IMAGE_TOO_BIG, "JERR_IMAGE_TOO_BIG", 41, 42, "Maximum supported image dimension is %u pixels"},
};

}  // namespace

TEST(JpegErrorNumbers, AreTheSixBNumbersOfTheLibrarysCodes) {
  jpeg_error_mgr err{};
  jpeg_std_error(&err);
  for (const Code& c : Codes) {
    SCOPED_TRACE(c.name);
    ASSERT_STREQ(formats::LibraryCodeName(c.library), c.name);
    EXPECT_STREQ(err.jpeg_message_table[c.library], c.text);
    EXPECT_EQ(formats::SixBErrorNumber(c.library), c.sixB);
    EXPECT_EQ(formats::SixBNumberOfName(c.name), c.sixB);
  }
}

TEST(JpegErrorNumbers, TheEightInterfacesCodesMapBackByName) {
  for (const Code& c : Codes) {
    SCOPED_TRACE(c.name);
    const int eight = EightNumberOf(c.name);
    EXPECT_EQ(eight, c.eight);
    // The 8 interface's code, looked up by name, comes out as 6b's number.
    ASSERT_GE(eight, 0);
    EXPECT_EQ(formats::SixBNumberOfName(EightNames[eight]), c.sixB);
  }
}

TEST(JpegErrorNumbers, UnknownCodesAndNamesAreLeftAlone) {
  EXPECT_EQ(formats::SixBErrorNumber(-1), -1);
  EXPECT_EQ(formats::SixBErrorNumber(100000), 100000);
  EXPECT_EQ(formats::LibraryCodeName(100000), nullptr);
  EXPECT_EQ(formats::SixBNumberOfName("JERR_NO_SUCH_THING"), -1);
}
