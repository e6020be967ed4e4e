// The boundary between libjpeg and the rest of the program. libjpeg is C:
// its error exit leaves by longjmp to Decompressor::Run, which then throws;
// no C++ exception ever passes through libjpeg's frames, and no object
// with a destructor lives between the setjmp and the longjmp.
#pragma once

// windows.h first: jconfig.h leaves "boolean" to rpcndr.h when it was read.
#include <windows.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

#include <jerror.h>
#include <jpeglib.h>

namespace view::jpeg {

// libjpeg's progress monitor with what one decode needs to pace its
// reports. The last three fields start at 0 for every decode.
struct ProgressMonitor {
  jpeg_progress_mgr pub;
  // Where accepted reports go, with the graphic that reports; none: silent.
  void (*report)(void* graphic, std::uint8_t percent, bool redrawNow, const RECT& r);
  void* graphic;
  int lastPercent;
  unsigned long lastTime;
  unsigned lastRow;
};

// The libjpeg counters one monitor call looks at.
struct ProgressSample {
  long passCounter;
  long passLimit;
  int completedPasses;
  int totalPasses;
  unsigned outputWidth;
  unsigned outputScanline;
  unsigned outputHeight;
};

struct ProgressReport {
  std::uint8_t percent;
  bool redrawNow;
  RECT r;
};

// One call of the monitor at time now: true with the report to send, or
// false when the call is too soon after the last accepted one, is the
// first accepted call (which only notes its time), or repeats the last
// percentage.
bool NextProgressReport(ProgressMonitor& m, unsigned long now, const ProgressSample& s, ProgressReport& out);

// Our data source: reads a block of memory in 4096-byte blocks, straight
// out of the memory (no copy).
struct SourceManager {
  jpeg_source_mgr pub;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// One libjpeg decompressor over a block of memory, with our error and
// source managers and, optionally, a progress monitor. It must not move:
// libjpeg keeps pointers to its parts.
class Decompressor {
 public:
  // EJPEG "JPEG error #%d" when libjpeg cannot make the decompressor.
  Decompressor(const std::uint8_t* data, std::size_t size, ProgressMonitor* progress);
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor();

  j_decompress_ptr Info() { return &cinfo_; }

  // Runs one step of libjpeg behind the error boundary. A libjpeg error
  // destroys the decompressor and throws EJPEG with libjpeg's message
  // code; an exception that a progress report raised is thrown again
  // instead, after the decompressor has been destroyed.
  using Step = void (*)(j_decompress_ptr cinfo, void* arg);
  void Run(Step step, void* arg = nullptr);

  void ReadHeader();          // jpeg_read_header, requiring an image
  void CalcOutputDimensions();
  void StartDecompress();
  // Reads rows into rows[output_scanline...]; returns how many came.
  unsigned ReadScanlines(JSAMPARRAY rows, unsigned maxRows);
  void FinishDecompress();

  // Set by the progress monitor when its report raised an exception.
  std::exception_ptr pendingException;

 private:
  static int Guarded(Decompressor& self, Step step, void* arg) noexcept;
  void Destroy() noexcept;

  jpeg_decompress_struct cinfo_{};
  ErrorManager err_{};
  SourceManager src_{};
  bool alive_ = false;
};

}  // namespace view::jpeg
