// Our decoded bitmaps against libjpeg-turbo's own djpeg, built from the
// same source with the same library: for every row of the decoded-picture
// table and both performance settings, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/jpeg.h"
#include "jpeg_graphics.h"
#include "test_files.h"
#include "ui/handles.h"

using namespace fixtures;
using namespace tavik_test;
using view::TJPEGImage;

namespace {

// The + 1 keeps the last separator, so the name can be appended as it is. With no separator at
// all, npos + 1 is 0 and the bare name is left.
std::wstring BesideTheTests(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

// Runs djpeg; false if it could not be started or failed, with the reason.
bool RunDjpegOnce(const std::wstring& args, const std::wstring& in, const std::wstring& out, std::string& why) {
  // The paths are quoted because they may hold spaces. args goes in unquoted, as it is several
  // options in one string.
  std::wstring cmd = L"\"" + BesideTheTests(L"djpeg.exe") + L"\" -bmp " + args + L" -outfile \"" + out + L"\" \"" +
                     in + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets cmd's own buffer and not a
  // constant. With no application name given, the program is taken from the first quoted part.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    why = "CreateProcess failed, error " + std::to_string(GetLastError());
    return false;
  }
  // These take over both handles, so every return below releases them.
  ui::UniqueFile process(pi.hProcess), thread(pi.hThread);
  // The limit keeps a djpeg that hangs from holding up the whole test run.
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    why = "djpeg did not end within 60 s";
    return false;
  }
  // Starts as a failure, so an exit code that could not be fetched does not pass for success.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code != 0) why = "djpeg exit code " + std::to_string(code);
  return code == 0;
}

// djpeg is a separate program, and under a loaded Wine a start can fail
// for reasons of its own: one more try, and say what happened.
bool RunDjpeg(const std::wstring& args, const std::wstring& in, const std::wstring& out) {
  std::string why;
  if (RunDjpegOnce(args, in, out, why)) return true;
  // The first failure is only printed, so a run that succeeds on the second try still passes. The
  // second try then overwrites why with its own reason.
  std::printf("djpeg failed once (%s); trying again\n", why.c_str());
  if (RunDjpegOnce(args, in, out, why)) return true;
  ADD_FAILURE() << why;
  return false;
}

// Gives an empty vector if the file cannot be opened, which ParseBmp then turns down as too short.
std::vector<std::uint8_t> ReadAll(const std::wstring& path) {
  ui::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::vector<std::uint8_t> bytes(GetFileSize(file.Get(), nullptr));
  DWORD got = 0;
  ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  // Keeps just what was really read; after a failed read that is nothing.
  bytes.resize(got);
  return bytes;
}

// djpeg's BMP: 8 bits with a colour table or 24 bits, bottom-up.
struct Picture {
  int width = 0, height = 0, bitCount = 0;
  std::vector<RGBQUAD> colours;
  std::vector<std::uint8_t> bits;
  std::size_t stride = 0;
  RGBQUAD Pixel(int x, int y) const {
    // The rows are stored bottom-up: with a height of 71, y = 0 is stored row 70.
    const std::uint8_t* row = bits.data() + stride * static_cast<std::size_t>(height - 1 - y);
    // The colour table may have fewer than 256 entries; at() throws on an index beyond it where []
    // would read outside.
    if (bitCount == 8) return colours.at(row[x]);
    return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
  }
};

bool ParseBmp(const std::vector<std::uint8_t>& b, Picture& p) {
  // 54 bytes are the 14 of the file header and the 40 of the info header, both copied out below.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, b.data(), sizeof fh);
  std::memcpy(&ih, b.data() + sizeof fh, sizeof ih);
  p.width = ih.biWidth;
  p.height = ih.biHeight;
  p.bitCount = ih.biBitCount;
  // Rows are padded to whole 4-byte units: 97 pixels of 24 bits are 2328 bits, (2328 + 31) / 32 is
  // 73 units, so 292 bytes for 291 of pixels.
  p.stride = ((static_cast<std::size_t>(p.width) * p.bitCount + 31) / 32) * 4;
  if (p.bitCount == 8) {
    // In a BMP of 8 bits, 0 colours used means the full table of 256.
    const std::size_t n = ih.biClrUsed ? ih.biClrUsed : 256;
    const std::uint8_t* table = b.data() + sizeof fh + ih.biSize;
    p.colours.resize(n);
    std::memcpy(p.colours.data(), table, n * sizeof(RGBQUAD));
  }
  // All rows must be present before the bits are taken, since Pixel does not check its row.
  if (fh.bfOffBits + p.stride * p.height > b.size()) return false;
  p.bits.assign(b.begin() + fh.bfOffBits, b.end());
  return true;
}

// The fourth byte, rgbReserved, carries no colour and is left out.
bool SameColour(RGBQUAD a, RGBQUAD b) { return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue; }

struct Setting {
  const wchar_t* name;
  view::TJPEGPixelFormat pixelFormat;
  bool grayscale;
  view::TJPEGPerformance performance;
  // Expected of both sides, our bitmap and djpeg's file.
  int bitCount;
  const wchar_t* djpegArgs;
};

// Each row pairs our settings with the djpeg options that must give the same pixels. Quality goes
// with the float DCT and error diffusion, speed with the fast DCT, one pass and ordered dither.
// Grey comes out at 8 bits whichever pixel format is asked for.
const Setting ColourSettings[] = {
    {L"24-bit quality", view::jf24Bit, false, view::jpBestQuality, 24, L"-dct float"},
    {L"24-bit speed", view::jf24Bit, false, view::jpBestSpeed, 24, L"-dct fast"},
    {L"8-bit quality", view::jf8Bit, false, view::jpBestQuality, 8, L"-colors 236 -dither fs -dct float"},
    {L"8-bit speed", view::jf8Bit, false, view::jpBestSpeed, 8, L"-colors 236 -onepass -dither ordered -dct fast"},
    {L"grey quality", view::jf24Bit, true, view::jpBestQuality, 8,
     L"-grayscale -colors 236 -dither fs -dct float"},
    {L"grey speed", view::jf8Bit, true, view::jpBestSpeed, 8,
     L"-grayscale -colors 236 -onepass -dither ordered -dct fast"},
};

// A grey file comes out grey at any setting: RGB asked, 24-bit.
const Setting GreyFileSettings[] = {
    {L"grey file quality", view::jf24Bit, false, view::jpBestQuality, 8, L"-colors 236 -dither fs -dct float"},
    {L"grey file speed", view::jf24Bit, false, view::jpBestSpeed, 8,
     L"-colors 236 -onepass -dither ordered -dct fast"},
};

struct Scale {
  view::TJPEGScale scale;
  const wchar_t* djpegArg;
};
// The space at the end matters: the setting's options are appended directly after it.
const Scale Scales[] = {{view::jsFullSize, L""}, {view::jsQuarter, L"-scale 1/4 "}};

void CompareWithDjpeg(const std::wstring& file, const std::vector<std::uint8_t>& bytes, const Setting& s,
                      const Scale& scale) {
  SCOPED_TRACE(testing::Message() << std::string(file.begin(), file.end()) << ", "
                                  << std::string(s.name, s.name + wcslen(s.name)) << ", scale " << int(scale.scale));
  const std::wstring in = WriteTempFile(file, bytes);
  // Scale and settings are part of the name, so no two runs on the same input share an output
  // file.
  const std::wstring out = in + L"." + std::to_wstring(int(scale.scale)) + L"." + std::to_wstring(s.pixelFormat) +
                           std::to_wstring(s.grayscale) + std::to_wstring(s.performance) + L".bmp";
  // An ASSERT leaves only this function, so the remaining settings are still compared.
  ASSERT_TRUE(RunDjpeg(std::wstring(scale.djpegArg) + s.djpegArgs, in, out));
  Picture expected;
  const std::vector<std::uint8_t> bmp = ReadAll(out);
  // Deleted before the parse is checked, so a failing one leaves no file behind.
  DeleteFileW(out.c_str());
  ASSERT_TRUE(ParseBmp(bmp, expected));

  auto jpeg = Load(bytes);
  // All four settings go in before the single draw, after which the decoded bitmap is taken.
  jpeg->SetScale(scale.scale);
  jpeg->SetPixelFormat(s.pixelFormat);
  jpeg->SetGrayscale(s.grayscale);
  jpeg->SetPerformance(s.performance);
  DrawOnce(*jpeg);
  const view::TJPEGBitmap& ours = *jpeg->DecodedBitmap();
  // The sizes must agree before the loop, which uses djpeg's width and height to index our bitmap
  // as well.
  ASSERT_EQ(ours.Width(), expected.width);
  ASSERT_EQ(ours.Height(), expected.height);
  EXPECT_EQ(ours.BitCount(), s.bitCount);
  EXPECT_EQ(expected.bitCount, s.bitCount);
  if (s.bitCount == 8) {
    EXPECT_LE(ours.Colours().size(), 236u);
  }

  // Counted rather than checked one by one, so a mismatch gives one message and not up to 97 * 71
  // = 6887.
  int differing = 0;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (!SameColour(PixelOf(ours, x, y), expected.Pixel(x, y))) ++differing;
  EXPECT_EQ(differing, 0) << "of " << expected.width * expected.height << " pixels";
}

}  // namespace

TEST(JpegAgainstDjpeg, EverySettingAtTwoScalesOnBaselineProgressiveAndGreyFiles) {
  JpegShape colour;
  // 97 and 71 are not multiples of 8, so the last blocks in both directions are only partly used,
  // and 24-bit rows need padding.
  colour.width = 97;
  colour.height = 71;
  JpegShape progressive = colour;
  progressive.coding = Coding::Progressive;
  JpegShape grey = colour;
  grey.components = 1;

  const std::vector<std::uint8_t> baselineBytes = MakeJpeg(colour), progressiveBytes = MakeJpeg(progressive),
                                  greyBytes = MakeJpeg(grey);
  // For each scale, six settings on two colour files and two on the grey file make 14 comparisons,
  // 28 in all, each with its own djpeg run.
  for (const Scale& scale : Scales) {
    for (const Setting& s : ColourSettings) {
      CompareWithDjpeg(L"baseline.jpg", baselineBytes, s, scale);
      CompareWithDjpeg(L"progressive.jpg", progressiveBytes, s, scale);
    }
    for (const Setting& s : GreyFileSettings) CompareWithDjpeg(L"grey.jpg", greyBytes, s, scale);
  }
}
