// The private print spooler seen from a test: its jobs, their attributes
// and their pages rendered by ghostscript. scripts/spooler.sh starts it
// and exports CUPS_SERVER; the queue writes each job into out.ps beside
// the socket. The Unix tools run as Unix processes started from Wine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavik_process.h"

namespace spooler {

// The spooler's folder (Unix path), or "" when CUPS_SERVER is not set.
std::string Dir();
// Why the private spooler cannot be used here, or "" when it can: the
// tests that need it skip with this reason elsewhere (a plain ctest, or
// Windows).
std::string Missing();
// The queue that refuses every job.
inline constexpr const wchar_t* RefusingQueue = L"TavikRefuse";
// A Unix path as Wine shows it (drive Z:).
std::wstring WindowsPath(const std::string& unixPath);

// Runs a shell script on the Unix side and gives its standard output;
// ok is false if it did not finish in time or exited non-zero.
std::string Shell(const std::string& script, bool* ok = nullptr, int timeoutMs = tavik_test::kHungMs);

// Jobs the queue (TavikPS unless named) has completed so far.
int CompletedJobs();
// Jobs not yet completed.
int PendingJobs(const std::string& queue = "TavikPS");
// Waits until at least count jobs are completed and none is pending.
bool WaitForCompleted(int count, int timeoutMs = tavik_test::kHungMs);

// Attributes of the last completed job, from the scheduler's control file.
struct Job {
  bool found = false;
  int id = 0;
  bool hasJobName = false;
  std::string jobName;       // "" when it has none
  std::string documentName;  // document-name-supplied
};
Job LastJob();

// The PostScript of the last job (out.ps).
std::string LastJobPostScript();

// A page rendered by ghostscript: RGB, top-down.
struct Page {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  COLORREF At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
  bool White(int x, int y) const { return At(x, y) == RGB(255, 255, 255); }
};
// The first page of the last job at dpi dots per inch.
Page RenderLastJob(int dpi);

}  // namespace spooler
