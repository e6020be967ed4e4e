// What the benchmarks share: a clock, paired figures (Tavik beside a floor
// doing the same work in the same run, interleaved), JPEG files made by
// libjpeg, and the tests' file helpers. Figures are printed, never asserted.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

struct jpeg_decompress_struct;

namespace bench {

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Interleaved pairs of one figure: Tavik's value and the floor's of the same run.
struct Pairs {
  std::vector<double> tavik, floor;
  void Add(double t, double f) {
    tavik.push_back(t);
    floor.push_back(f);
  }
};
double Median(std::vector<double> v);
// One line: Tavik's and the floor's median with their range, and the
// median and range of the per-pair ratio Tavik / floor; names other than
// "Tavik" and "floor" for a pair of two of Tavik's own figures.
void PrintPairs(const char* label, const Pairs& p, const char* unit, const char* first = "Tavik",
                const char* second = "floor");

// Every pending message of this thread, paints included.
void Pump();
// Pumps for a while, so that start-up work and repaints settle.
void Settle(int ms);

// A JPEG of w x h from libjpeg's compressor, quality 90, with a pattern
// of gradients and noise that seed varies.
std::vector<std::uint8_t> MakeJpeg(int w, int h, unsigned seed, bool progressive = false);
using tavik_test::ReadBytes;
using tavik_test::RemoveTree;
using tavik_test::WriteBytes;
// %TEMP%\name, made when missing and kept for the next run.
std::wstring TempDir(const std::wstring& name);
bool Exists(const std::wstring& path);

// The floor of showing a JPEG: decode with libjpeg at the given settings
// into a DIB section, as the viewer decodes, then blit it once onto wnd.
struct JpegSettings {
  int scale = 0;        // 0..3: 1:1 .. 1:8
  int pixelFormat = 0;  // 0 24-bit, 1 8-bit
  bool grey = false;
  int performance = 0;  // 0 quality, 1 speed
};
void FloorShow(const std::vector<std::uint8_t>& file, const JpegSettings& s, HWND wnd);
// FloorShow in its two halves, for a floor that decodes ahead on a thread
// of its own and blits later.
struct FloorPicture {
  HBITMAP dib = nullptr;
  int width = 0, height = 0;
  FloorPicture() = default;
  FloorPicture(const FloorPicture&) = delete;
  FloorPicture& operator=(const FloorPicture&) = delete;
  FloorPicture(FloorPicture&& o) noexcept { *this = std::move(o); }
  FloorPicture& operator=(FloorPicture&& o) noexcept;
  ~FloorPicture();
};
FloorPicture FloorDecode(const std::vector<std::uint8_t>& file, const JpegSettings& s);
void FloorBlit(const FloorPicture& picture, HWND wnd);
// Reads the header and sets libjpeg's parameters for the settings as Tavik
// sets them; the source is set already.
void PrepareFloorDecode(jpeg_decompress_struct& c, const JpegSettings& s);
// Reads the file with one ReadFile, then FloorShow.
void FloorShowFile(const std::wstring& path, const JpegSettings& s, HWND wnd);

// Pixels as the screen shows them (read back from the screen's device
// context), for figures that end when a picture's pixels are on screen.
// Photos made for such figures carry a flat block of a colour of their own
// at their top-left corner (256 x 256 pixels at full size); MarkerAt reads
// the block's index back, -1 for any other colour.
COLORREF MarkerColour(int index);  // index 0 .. 215
int MarkerOf(COLORREF colour);
int MarkerAt(HDC screen, POINT at);
// A 12-bit-noise photo of w x h with the marker of index, content its own.
std::vector<std::uint8_t> MakeMarkedJpeg(int w, int h, int index);

// A path of the Unix side (the build's own folders) as Wine names it.
std::wstring WindowsPath(const char* path);

}  // namespace bench
