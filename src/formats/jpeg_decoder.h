// The JPEG decoder: libjpeg over a block of memory, behind an error
// boundary, delivering rows into a caller's buffer. Plain C++: it builds
// natively for the fuzzer as well as for the program. libjpeg stays inside
// jpeg_decoder.cpp, so no user of this header meets libjpeg's "boolean".
//
// libjpeg is C: its error exit leaves by longjmp to the boundary, which
// then hands the message code to the owner's raiser; no C++ exception ever
// passes through libjpeg's frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace formats {

class ColourTransform;

// Must not return: throws the owner's exception for libjpeg's message code.
using JpegRaiser = void (*)(int code);

struct JpegRect {
  long left, top, right, bottom;
};

// ---- progress

// What one decode keeps to pace its reports; all 0 at the start.
struct JpegProgressState {
  int lastPercent;
  unsigned long lastTime;
  unsigned lastRow;
};

// The libjpeg counters one monitor call looks at.
struct JpegProgressSample {
  long passCounter;
  long passLimit;
  int completedPasses;
  int totalPasses;
  unsigned outputWidth;
  unsigned outputScanline;
  unsigned outputHeight;
};

struct JpegProgressReport {
  std::uint8_t percent;
  bool redrawNow;
  JpegRect r;
};

// One call of the monitor at time now: true with the report to send, or
// false when the call is too soon after the last accepted one, is the
// first accepted call (which only notes its time), or repeats the last
// percentage.
bool NextProgressReport(JpegProgressState& m, unsigned long now, const JpegProgressSample& s,
                        JpegProgressReport& out);

// Where accepted reports go. The receiver may throw; its exception leaves
// the decoder as itself, after libjpeg has been shut down.
struct JpegProgress {
  void (*report)(void* receiver, std::uint8_t percent, bool redrawNow, const JpegRect& r) = nullptr;
  void* receiver = nullptr;
  unsigned long (*clock)() = nullptr;  // milliseconds
};

// ---- the decode

struct JpegHeader {
  std::uint32_t width = 0, height = 0;
  int components = 0;
  bool greyFile = false;   // coded as one grey component
  bool multiScan = false;  // progressive, or several sequential scans
};

// The four settings as the decoder sees them.
struct JpegParameters {
  unsigned scaleShift = 0;  // 1:1, 1:2, 1:4, 1:8
  bool eightBit = false;
  bool grayscale = false;
  bool bestSpeed = false;
};

enum class JpegOutput : std::uint8_t {
  Indexed8,     // libjpeg's colour map and its indexes (colour or grey)
  Bgr24,        // libjpeg's BGR
  CmykBgr24,    // four components, turned into BGR here
  CmykGrey8,    // four components, turned into BGR and then grey here
  Unsupported,  // two components, or more than four: fails at Start
};

// What a decode will give and what it needs, known from the header alone.
struct JpegPlan {
  std::uint32_t width = 0, height = 0;  // output size
  JpegOutput output = JpegOutput::Unsupported;
  int bitCount = 0;                 // bits per pixel of the rows delivered
  std::uint64_t workingBytes = 0;   // libjpeg's whole-image buffers
  bool fits = false;                // within the decoder's limits
};

struct JpegLimits {
  // At most this many output pixels.
  std::uint64_t maxPixels = std::uint64_t{1} << 28;
  // libjpeg's memory manager refuses whole-image buffers beyond this, and
  // a plan needing more does not fit.
  std::uint64_t memoryBytes = std::uint64_t{1} << 30;
};

struct JpegColour {
  std::uint8_t red, green, blue;
};

// The caller's buffer: rows of stride bytes from first, as many as the
// plan's height. rowsDone counts the rows filled so far, also when the
// decode fails part of the way.
struct JpegRows {
  std::uint8_t* first = nullptr;
  std::size_t stride = 0;
  std::uint32_t rowsDone = 0;
  // Told of rowsDone after each batch of rows, outside libjpeg: it may throw.
  void (*rowsReady)(void* receiver, std::uint32_t rowsDone) = nullptr;
  void* receiver = nullptr;
};

// One decode, or one reading of the header. Any libjpeg error shuts the
// decompressor down and raises; the object is then spent.
class JpegDecoder {
 public:
  JpegDecoder(const std::uint8_t* data, std::size_t size, JpegRaiser raise, const JpegLimits& limits = {},
              const JpegProgress& progress = {});
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder();

  // jpeg_read_header, requiring an image. Empty data fails with 42.
  JpegHeader ReadHeader();
  // After ReadHeader: the ICC profile of the APP2 markers, whole; empty
  // when there is none or its chunks do not make one.
  std::vector<std::uint8_t> IccProfile() const;
  // After ReadHeader: whether the inks of a four-component file are
  // stored inverted (an Adobe marker).
  bool InvertedInks() const;
  // Before ReadRows: four-component rows go through this transform from
  // their inks to light instead of the plain formula.
  void SetInkTransform(std::shared_ptr<const ColourTransform> transform);
  // Sets the parameters and works out the output from the header.
  JpegPlan Prepare(const JpegParameters& p);
  // jpeg_start_decompress; for a four-component grey plan the quantiser
  // is ours.
  void Start();
  // After Start: the colour table of an 8-bit output.
  std::vector<JpegColour> Palette() const;
  // Fills the rows top to bottom.
  void ReadRows(JpegRows& rows);
  void Finish();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// The greys of a grey output: 236 evenly spaced from black to white.
constexpr int kJpegPaletteColours = 236;

}  // namespace formats
