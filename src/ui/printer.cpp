#include "ui/printer.h"

#include <commdlg.h>

#include <cstring>
#include <memory>

#include "ui/application.h"
#include "ui/barrier.h"
#include "ui/exceptions.h"
#include "ui/messages.h"

namespace ui {

namespace {

UniqueGlobal CopyGlobal(HGLOBAL source) {
  if (!source) return UniqueGlobal();
  const SIZE_T size = GlobalSize(source);
  UniqueGlobal copy(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!copy) throw EOutOfMemory(msg::OutOfMemory);
  GlobalLockScope<void> from(source);
  GlobalLockScope<void> to(copy.Get());
  if (from.Get() && to.Get()) std::memcpy(to.Get(), from.Get(), size);
  return copy;
}

}  // namespace

std::wstring DefaultPrinterName() {
  DWORD size = 0;
  if (!GetDefaultPrinterW(nullptr, &size)) {
    const DWORD error = GetLastError();
    // Wine and Windows both answer "file not found" when no printer is the default.
    if (error == ERROR_FILE_NOT_FOUND) throw EPrinter(msg::NoDefaultPrinter);
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      if (error == 0) throw EOSError(msg::OSCallFailed);
      RaiseOSError(error);
    }
  }
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) RaiseLastOSError();
  name.resize(wcslen(name.c_str()));
  if (name.empty()) throw EPrinter(msg::NoDefaultPrinter);
  return name;
}

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

TPrinter::~TPrinter() { Abort(); }

void TPrinter::EnsureSettings() {
  if (devNames_) return;
  // Asked first, so the system's own dialogs never have to say it.
  DefaultPrinterName();
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  pd.Flags = PD_RETURNDEFAULT | PD_NOWARNING;
  const BOOL found = PrintDlgW(&pd);
  const DWORD error = found ? 0 : CommDlgExtendedError();
  // Whatever the dialog handed back is ours from here, found or not.
  UniqueGlobal mode(pd.hDevMode), names(pd.hDevNames);
  if (!found) {
    if (error == PDERR_NODEFAULTPRN || error == PDERR_NODEVICES || error == 0) throw EPrinter(msg::NoDefaultPrinter);
    throw EPrinter(msg::InvalidPrinter);
  }
  devMode_ = std::move(mode);
  devNames_ = std::move(names);
}

std::wstring TPrinter::DevNamesPart(int part) {
  EnsureSettings();
  GlobalLockScope<DEVNAMES> names(devNames_.Get());
  if (!names.Get()) return std::wstring();
  const WORD offsets[] = {names.Get()->wDriverOffset, names.Get()->wDeviceOffset, names.Get()->wOutputOffset};
  return reinterpret_cast<const wchar_t*>(names.Get()) + offsets[part];
}

std::wstring TPrinter::Driver() { return DevNamesPart(0); }
std::wstring TPrinter::Device() { return DevNamesPart(1); }
std::wstring TPrinter::Port() { return DevNamesPart(2); }

UniqueGlobal TPrinter::CopyDevMode() {
  EnsureSettings();
  return CopyGlobal(devMode_.Get());
}

UniqueGlobal TPrinter::CopyDevNames() {
  EnsureSettings();
  return CopyGlobal(devNames_.Get());
}

void TPrinter::SetPrinter(UniqueGlobal devMode, UniqueGlobal devNames) {
  if (printing_) throw EPrinter(msg::Printing);
  if (devMode) devMode_ = std::move(devMode);
  if (devNames) devNames_ = std::move(devNames);
}

BOOL CALLBACK TPrinter::AbortProc(HDC, int) {
  // Called by the system while the job is sent: the windows stay alive,
  // and the job goes on.
  return Barrier(
      [] {
        if (Application) Application->ProcessMessages();
        return TRUE;
      },
      Report(TRUE));
}

void TPrinter::BeginDoc() {
  if (printing_) throw EPrinter(msg::Printing);
  const std::wstring device = Device();
  const std::wstring driver = Driver();
  const std::wstring port = Port();
  UniqueDC dc;
  {
    GlobalLockScope<DEVMODEW> mode(devMode_.Get());
    dc.Reset(CreateDCW(driver.c_str(), device.c_str(), port.empty() ? nullptr : port.c_str(), mode.Get()));
  }
  if (!dc) throw EPrinter(msg::InvalidPrinter);
  dc_ = std::move(dc);
  printing_ = true;
  SetAbortProc(dc_.Get(), &TPrinter::AbortProc);
  // Jobs have no document name; it must still be a text, if empty: a null
  // one loses the job under Wine.
  DOCINFOW info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = L"";
  // Each call's last error is cleared first: Wine leaves stale codes
  // behind, and a failure must report only what the call itself set.
  SetLastError(0);
  if (StartDocW(dc_.Get(), &info) <= 0) Fail(false);
  SetLastError(0);
  if (StartPage(dc_.Get()) <= 0) Fail(true);
}

void TPrinter::EndDoc() {
  if (!printing_) return;
  SetLastError(0);
  if (EndPage(dc_.Get()) <= 0) Fail(true);
  SetLastError(0);
  if (::EndDoc(dc_.Get()) <= 0) Fail(false);
  Close();
}

void TPrinter::Abort() {
  if (!printing_) return;
  AbortDoc(dc_.Get());
  Close();
}

void TPrinter::Close() {
  printing_ = false;
  dc_.Reset();
}

void TPrinter::Fail(bool jobOpen) {
  // Read before anything else can overwrite it.
  const DWORD error = GetLastError();
  // A job the spooler still holds is withdrawn, so no half job prints.
  if (jobOpen) AbortDoc(dc_.Get());
  Close();
  // The user cancelled (the file name of "print to file", say): no error.
  if (error == ERROR_CANCELLED) throw EAbort(L"");
  throw EPrintRefused(error);
}

EPrintRefused::EPrintRefused(unsigned long code)
    : EOSError(code ? Format(msg::OSError, {code, SysErrorMessage(code)}) : std::wstring(msg::OSCallFailed)),
      code_(code) {}

int TPrinter::Caps(int index) const { return dc_ ? GetDeviceCaps(dc_.Get(), index) : 0; }
int TPrinter::PageWidth() const { return Caps(HORZRES); }
int TPrinter::PageHeight() const { return Caps(VERTRES); }
int TPrinter::PixelsPerInchX() const { return Caps(LOGPIXELSX); }
int TPrinter::PixelsPerInchY() const { return Caps(LOGPIXELSY); }

}  // namespace ui
