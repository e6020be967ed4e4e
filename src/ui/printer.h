// The printer object: the current printer and its settings, and the job
// being printed on it. One per process, made on first use.
#pragma once

#include <windows.h>

#include <string>

#include "ui/exceptions.h"
#include "ui/handles.h"

namespace ui {

// A job or page the system refused: EOSError with the system's text, and
// the system's code for callers that word the refusal themselves (0 when
// the system gave none).
class EPrintRefused : public EOSError {
 public:
  explicit EPrintRefused(unsigned long code);
  const wchar_t* ClassName() const override { return L"EPrintRefused"; }
  unsigned long Code() const { return code_; }

 private:
  unsigned long code_;
};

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
  // A job or page the system refuses raises EPrintRefused, and no job is
  // left open.
  void BeginDoc();
  // Ends the page and the job; the job goes to the system's queue. One the
  // system refuses raises EPrintRefused; the job is closed either way.
  void EndDoc();
  // Withdraws the open job, if any: nothing of it prints. Never throws.
  void Abort();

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

 private:
  void EnsureSettings();
  // Forgets the job once the system has ended or withdrawn it.
  void Close();
  // Closes the job after a refused call and raises the system's error.
  [[noreturn]] void Fail(bool jobOpen);
  std::wstring DevNamesPart(int part);
  int Caps(int index) const;
  static BOOL CALLBACK AbortProc(HDC dc, int error);

  UniqueGlobal devMode_;
  UniqueGlobal devNames_;
  UniqueDC dc_;
  bool printing_ = false;
};

// The job of a scope: begun on entry, sent by End, withdrawn if the scope
// is left without End, so that a failed drawing prints no half page.
class TPrintJob {
 public:
  explicit TPrintJob(TPrinter& printer) : printer_(printer) { printer_.BeginDoc(); }
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;
  ~TPrintJob() { printer_.Abort(); }
  void End() { printer_.EndDoc(); }

 private:
  TPrinter& printer_;
};

// The process's printer object, made on first use.
TPrinter& Printer();

// The name of the system's default printer. EPrinter "There is no default
// printer currently selected" when there is none, EOSError for another
// failure.
std::wstring DefaultPrinterName();

}  // namespace ui
