// The printer object: the current printer and its settings, and the job
// being printed on it. One per process, made on first use.
#pragma once

#include <windows.h>

#include <string>

#include "handles.h"

namespace ui {

class TPrinter {
 public:
  TPrinter() = default;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;
  ~TPrinter();

  // The current printer: the system's default until a confirmed dialog
  // chooses another. The default is read once, when first needed; with
  // none, EPrinter "There is no default printer currently selected".
  std::wstring Device();
  std::wstring Driver();
  std::wstring Port();

  // Copies of the current printer's DEVMODE and DEVNAMES for a dialog to
  // work on (reads the default printer first if need be).
  UniqueGlobal CopyDevMode();
  UniqueGlobal CopyDevNames();
  // Takes a confirmed dialog's choice; EPrinter "Printing in progress" while
  // a job is open, and the choice is then not applied.
  void SetPrinter(UniqueGlobal devMode, UniqueGlobal devNames);

  // Opens a job of one page on the current printer, with Title as its
  // document name; EPrinter "Printer selected is not valid" when the
  // printer gives no device context, "Printing in progress" during a job.
  // A job or page the system refuses raises EOSError with the system's
  // text, and no job is left open.
  void BeginDoc();
  // Ends the page and the job; the job goes to the system's queue. One the
  // system refuses raises EOSError as above; the job is closed either way.
  void EndDoc();

  // The drawing surface of the job: device pixels, origin at the top-left
  // corner of the printable area. nullptr outside a job.
  HDC Canvas() const { return dc_.Get(); }
  // The printable area in device pixels (HORZRES, VERTRES) and the
  // device's resolution (LOGPIXELSX, LOGPIXELSY), read from the job's
  // device context.
  int PageWidth() const;
  int PageHeight() const;
  int PixelsPerInchX() const;
  int PixelsPerInchY() const;

  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  // The program never sets it: jobs have an empty document name.
  std::wstring Title;

 private:
  void EnsureSettings();
  // Closes the job after a refused call and raises the system's error.
  [[noreturn]] void Fail(bool jobOpen);
  std::wstring DevNamesPart(int part);
  int Caps(int index) const;
  static BOOL CALLBACK AbortProc(HDC dc, int error);

  UniqueGlobal devMode_;
  UniqueGlobal devNames_;
  UniqueDC dc_;
  bool printing_ = false;
  bool aborted_ = false;
  int pageNumber_ = 0;
};

// The process's printer object, made on first use.
TPrinter& Printer();

// The name of the system's default printer. EPrinter "There is no default
// printer currently selected" when there is none, EOSError for another
// failure.
std::wstring DefaultPrinterName();

}  // namespace ui
