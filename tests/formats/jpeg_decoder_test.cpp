/*
 * Drives the JPEG decoder over pictures made in memory. The tests cover the memory plan for
 * oversized claims, the codes and row counts that damaged data gives, an exception thrown by a
 * progress receiver, and the greys made from four-component files. The decoder's calls go in the
 * order ReadHeader, Prepare, Start, Palette, ReadRows, Finish, which DecodeAll runs as a whole.
 * Failures travel as exceptions: Raise throws a JpegCode and CodeOf turns it back into a number.
 * The grey test compares the output with a second conversion done here with libjpeg directly.
 */
#include "formats/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "fixtures/jpeg.h"

namespace {

using formats::JpegDecoder;
using formats::JpegOutput;
using formats::JpegParameters;
using formats::JpegPlan;
using fixtures::Coding;
using fixtures::JpegShape;
using fixtures::MakeJpeg;

// A type of its own, so that CodeOf catches only the failures Raise reports and lets other
// exceptions through.
struct JpegCode {
  int code;
};
void Raise(int code) { throw JpegCode{code}; }

// The message code a step raised, or -1.
template <class F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const JpegCode& e) {
    return e.code;
  }
  return -1;
}

JpegDecoder Decoder(const std::vector<std::uint8_t>& bytes, const formats::JpegLimits& limits = {},
                    const formats::JpegProgress& progress = {}) {
  return JpegDecoder(bytes.data(), bytes.size(), &Raise, limits, progress);
}

// The whole decode into a buffer of the plan's rows, 4-byte aligned.
struct Decoded {
  JpegPlan plan;
  std::size_t stride = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<formats::JpegColour> palette;
  std::uint32_t rowsDone = 0;
  int code = -1;  // the failure's message code
};

// Runs every step inside CodeOf, so a failure at any of them ends the decode and leaves its code
// in the result. What was filled in before that, such as the plan and the palette, is kept. The
// plan's fits flag is not looked at, so Start is reached even when the plan refuses.
Decoded DecodeAll(const std::vector<std::uint8_t>& bytes, const JpegParameters& p,
                  const formats::JpegLimits& limits = {}) {
  Decoded out;
  // Declared outside the lambda so that rowsDone is still there after ReadRows or Finish has
  // thrown.
  formats::JpegRows rows;
  out.code = CodeOf([&] {
    JpegDecoder d = Decoder(bytes, limits);
    d.ReadHeader();
    out.plan = d.Prepare(p);
    // Rounds the row up to a multiple of 4 bytes. A width of 90 takes 90 bytes at 8 bits and
    // becomes 92; at 24 bits it takes 270 and becomes 272.
    out.stride = (std::size_t{out.plan.width} * out.plan.bitCount / 8 + 3) / 4 * 4;
    out.pixels.assign(out.stride * out.plan.height, 0);
    d.Start();
    out.palette = d.Palette();
    rows = {out.pixels.data(), out.stride, 0};
    d.ReadRows(rows);
    d.Finish();
  });
  out.rowsDone = rows.rowsDone;
  return out;
}

// Encodes a small picture and then changes only the size it claims, so the test itself needs
// little memory.
std::vector<std::uint8_t> Enormous(Coding coding, std::uint16_t width, std::uint16_t height) {
  JpegShape shape;
  shape.coding = coding;
  return fixtures::ClaimSize(MakeJpeg(shape), width, height);
}

TEST(JpegPlan, EnormousClaimsAreRefusedFromTheHeaderAloneAtTheChosenScaleAndDepth) {
  const std::vector<std::uint8_t> progressive = Enormous(Coding::Progressive, 64250, 64250);
  const std::vector<std::uint8_t> baseline = Enormous(Coding::Baseline, 22500, 33300);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* file;
    JpegParameters p;
    bool fits;
  };
  // The first parameter is a power of two: 3 means 1:8 and 2 means 1:4. At full size the baseline
  // file has 749,250,000 pixels, about 2.2 GB at 24 bits and 749 MB at 8 bits. At 1:8 it is 2813 x
  // 4163, about 35 MB at 24 bits. Scaling does not help the progressive file, whose coefficients
  // take 2 bytes for each of more than 4 billion samples in one component alone.
  const Case cases[] = {
      {"progressive 64250 x 64250 at 1:1", &progressive, {0, false, false, false}, false},
      // A small output, but its coefficients are held for the whole image.
      {"progressive 64250 x 64250 at 1:8", &progressive, {3, false, false, true}, false},
      {"baseline 22500 x 33300 at 1:1, 24-bit", &baseline, {0, false, false, false}, false},
      {"baseline 22500 x 33300 at 1:1, 8-bit speed", &baseline, {0, true, false, true}, false},
      {"baseline 22500 x 33300 at 1:8, 24-bit", &baseline, {3, false, false, false}, true},
      {"baseline 22500 x 33300 at 1:4, 8-bit quality", &baseline, {2, true, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegDecoder d = Decoder(*c.file);
    const formats::JpegHeader h = d.ReadHeader();
    // Makes sure the false size reached the header, since a small picture would make the checks
    // below meaningless.
    EXPECT_GT(h.width, 20000u);
    const JpegPlan plan = d.Prepare(c.p);
    EXPECT_EQ(plan.fits, c.fits) << plan.width << " x " << plan.height << ", " << plan.workingBytes << " bytes";
  }
}

TEST(JpegPlan, LibjpegsMemoryManagerHasTheLimitAsASecondLine) {
  // 8192 x 8192 progressive: about 200 MB of coefficients, more than the
  // tight limit plus the room left for libjpeg's small pools.
  const std::vector<std::uint8_t> claim = Enormous(Coding::Progressive, 8192, 8192);
  formats::JpegLimits tight;
  tight.memoryBytes = 1024;
  JpegDecoder d = Decoder(claim, tight);
  d.ReadHeader();
  const JpegPlan plan = d.Prepare({});
  EXPECT_FALSE(plan.fits);
  EXPECT_GE(plan.workingBytes, 8192u * 8192 * 2);
  // Past a plan that does not fit, libjpeg refuses by itself.
  const int refused = CodeOf([&] { d.Start(); });
  // libjpeg asks for backing store once its memory limit is passed, and this code says that there
  // is none.
  EXPECT_EQ(refused, JERR_NO_BACKING_STORE);

  // The same limit lets a small progressive picture through.
  JpegShape shape;
  shape.coding = Coding::Progressive;
  const Decoded small = DecodeAll(MakeJpeg(shape), {}, tight);
  // DecodeAll ignores the plan's verdict, so this shows libjpeg's own limit leaving room for a
  // small picture's coefficients.
  EXPECT_EQ(small.code, -1);
  EXPECT_EQ(small.rowsDone, 48u);
}

TEST(JpegDecode, DataFailuresAndTheirCodes) {
  JpegShape shape;
  shape.width = 120;
  shape.height = 96;
  const std::vector<std::uint8_t> good = MakeJpeg(shape);
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() / 2);
  JpegShape progressive = shape;
  progressive.coding = Coding::Progressive;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    // -1 means that no failure is expected at that stage. After a header failure the decode is not
    // tried, so decodeCode does not count there.
    int headerCode, decodeCode;
    std::uint32_t rowsAtLeast;
  };
  const Case cases[] = {
      {"empty data", {}, JERR_INPUT_EMPTY, -1, 0},
      {"not a JPEG", std::vector<std::uint8_t>(64, 'x'), JERR_NO_SOI, -1, 0},
      {"cut in half: the end is supplied", cut, -1, -1, 96},
      {"stray scan header: every row, then the failure", fixtures::StrayScanHeader(good), -1, JERR_EOI_EXPECTED, 96},
      {"bad progression: fails before any row", fixtures::BadProgression(MakeJpeg(progressive)), -1,
       JERR_BAD_PROGRESSION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegDecoder d = Decoder(c.file);
    const int headerCode = CodeOf([&] { d.ReadHeader(); });
    ASSERT_EQ(headerCode, c.headerCode);
    if (c.headerCode >= 0) continue;
    const Decoded out = DecodeAll(c.file, {});
    EXPECT_EQ(out.code, c.decodeCode);
    if (out.code < 0) {
      EXPECT_EQ(out.rowsDone, out.plan.height);
    }
    // Checked after failures too: a fault behind the last row must still leave all 96 rows
    // delivered.
    EXPECT_GE(out.rowsDone, c.rowsAtLeast);
  }
}

TEST(JpegDecode, AProgressReceiversExceptionLeavesAsItself) {
  JpegShape shape;
  shape.coding = Coding::Progressive;
  shape.width = 200;
  shape.height = 150;
  const std::vector<std::uint8_t> bytes = MakeJpeg(shape);
  struct Stop {
    int reports;
  };
  // Static, so that the clock lambda can use it without a capture. It is set again below because a
  // static keeps its value if the test is repeated in the same process.
  static unsigned long now;
  now = 1000;
  int reports = 0;
  formats::JpegProgress progress;
  progress.report = [](void* receiver, std::uint8_t, bool, const formats::JpegRect&) {
    throw Stop{++*static_cast<int*>(receiver)};
  };
  progress.receiver = &reports;
  // Time jumps by 600 at every reading, so the test does not depend on how fast the decode really
  // runs.
  progress.clock = [] { return now += 600; };
  JpegDecoder d = Decoder(bytes, {}, progress);
  d.ReadHeader();
  d.Prepare({});
  bool stopped = false;
  try {
    // For a progressive file libjpeg reads all the scans while starting, so the report comes, and
    // throws, in this call.
    d.Start();
  } catch (const Stop& s) {
    stopped = s.reports == 1;
  }
  EXPECT_TRUE(stopped);
  // The receiver counts before it throws, so a second report after the exception would show here.
  EXPECT_EQ(reports, 1);
}

// The reference: libjpeg's own inks, turned into light by subtracting
// them, then grey by the usual weights, to the nearest of the 236 greys.
std::vector<int> ReferenceGreys(const std::vector<std::uint8_t>& bytes, bool inverted, J_DCT_METHOD dct) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  // The standard handler ends the process on an error, so this function is only for files known to
  // decode.
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  // Set after the header is read, which fills in the defaults, and before the start, which uses
  // it.
  c.dct_method = dct;
  jpeg_start_decompress(&c);
  std::vector<int> greys;
  // Four samples for each pixel: libjpeg's default output for both CMYK and YCCK files is CMYK.
  std::vector<JSAMPLE> row(std::size_t{c.output_width} * 4);
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&c, rows, 1);
    for (JDIMENSION x = 0; x < c.output_width; ++x) {
      const JSAMPLE* p = &row[std::size_t{x} * 4];
      // Adobe files store inks inverted, so a sample already is the light let through; plain files
      // need 255 minus the sample. In a plain file with black 55 and no other ink, k is 200 / 255
      // and each light is 200. The luma is then 200, the index 184, and the grey (184 * 255 + 117)
      // / 235 = 200.
      const double k = (inverted ? p[3] : 255 - p[3]) / 255.0;
      double light[3];
      for (int i = 0; i < 3; ++i) light[i] = (inverted ? p[i] : 255 - p[i]) * k;
      const double luma = 0.299 * light[0] + 0.587 * light[1] + 0.114 * light[2];
      const int index = static_cast<int>(luma * 235 / 255 + 0.5);
      greys.push_back((index * 255 + 117) / 235);
    }
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return greys;
}

TEST(JpegDecode, FourComponentFilesComeOutGreyAgainstAReferenceConversion) {
  struct Case {
    const char* name;
    bool ycck, adobe;
  };
  // There is no plain YCCK case, because without the Adobe marker libjpeg takes four components
  // for CMYK.
  for (const Case& c : {Case{"CMYK, Adobe", false, true}, Case{"YCCK, Adobe", true, true}, Case{"CMYK, plain", false, false}}) {
    for (bool eightBit : {false, true}) {
      for (bool bestSpeed : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << (eightBit ? ", 8-bit" : ", 24-bit") << (bestSpeed ? ", speed" : ", quality"));
        JpegShape shape;
        shape.width = 90;
        shape.height = 70;
        shape.components = 4;
        shape.ycck = c.ycck;
        shape.adobeMarker = c.adobe;
        const std::vector<std::uint8_t> bytes = MakeJpeg(shape);
        const Decoded out = DecodeAll(bytes, {0, eightBit, true, bestSpeed});
        // The output is 8-bit grey even when 24-bit was asked for.
        ASSERT_EQ(out.plan.output, JpegOutput::CmykGrey8);
        ASSERT_EQ(out.plan.bitCount, 8);
        ASSERT_EQ(out.palette.size(), 236u);
        for (std::size_t i = 0; i < out.palette.size(); ++i) {
          const formats::JpegColour q = out.palette[i];
          ASSERT_TRUE(q.red == q.green && q.green == q.blue);
          if (i > 0) {
            ASSERT_GT(q.red, out.palette[i - 1].red);
          }
        }
        EXPECT_EQ(out.palette.front().red, 0);
        EXPECT_EQ(out.palette.back().red, 255);
        // Uses the DCT method that goes with the speed setting, so that differences come from the
        // colour conversion and not from the transform.
        const std::vector<int> expected = ReferenceGreys(bytes, c.adobe, bestSpeed ? JDCT_IFAST : JDCT_FLOAT);
        int worst = 0;
        for (std::uint32_t y = 0; y < out.plan.height; ++y)
          for (std::uint32_t x = 0; x < out.plan.width; ++x) {
            // A pixel is an index into the palette, so the greys are compared, not the indexes.
            // Our rows include the padding of the stride, while the reference has none and steps
            // by the width.
            const int ours = out.palette[out.pixels[y * out.stride + x]].red;
            worst = std::max(worst, std::abs(ours - expected[y * out.plan.width + x]));
          }
        // Rounding may land on the neighbouring grey; a wrong weight or
        // inversion is off by far more.
        EXPECT_LE(worst, 2);
      }
    }
  }
}

}  // namespace
