#include "ui/print_dialogs.h"

#include <commdlg.h>


#include "ui/application.h"
#include "ui/barrier.h"
#include "ui/dialogs.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/messages.h"
#include "ui/printer.h"

namespace ui {

namespace {

// Places the dialog when it opens; the window that was active travels in
// lCustData. Unplaced, the dialog still opens as the system sets it up.
UINT_PTR CALLBACK PlacementHook(HWND dialog, UINT message, WPARAM, LPARAM lp) noexcept {
  if (message != WM_INITDIALOG) return 0;
  return Barrier(
      [&] {
        const auto* pd = reinterpret_cast<const PRINTDLGW*>(lp);
        RECT r;
        GetWindowRect(dialog, &r);
        const POINT at =
            CommonDialogPosition(reinterpret_cast<HWND>(pd->lCustData), SIZE{r.right - r.left, r.bottom - r.top});
        SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return UINT_PTR{TRUE};
      },
      Report(UINT_PTR{TRUE}));
}

// Runs PrintDlgW on copies of the printer's settings, owned by the
// application, the program's other windows disabled meanwhile. On
// confirmation the copies come back filled in; on cancel they are freed.
bool RunPrintDlg(PRINTDLGW& pd, UniqueGlobal& devMode, UniqueGlobal& devNames) {
  TPrinter& printer = Printer();
  devMode = printer.CopyDevMode();
  devNames = printer.CopyDevNames();
  const HWND active = GetActiveWindow();
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = Application ? Application->Handle() : nullptr;
  pd.lCustData = reinterpret_cast<LPARAM>(active);
  pd.Flags |= PD_NOWARNING;

  pd.hDevMode = devMode.Release();
  pd.hDevNames = devNames.Release();
  BOOL confirmed;
  {
    TaskWindowsDisabled others;
    confirmed = PrintDlgW(&pd);
  }
  if (active && IsWindow(active)) SetActiveWindow(active);
  // The dialog may have reallocated the blocks: what it hands back is ours.
  devMode.Reset(pd.hDevMode);
  devNames.Reset(pd.hDevNames);
  if (!confirmed) return false;
  if (printer.Printing()) throw EPrinter(msg::Printing);
  return true;
}

}  // namespace

bool TPrintDialog::Execute() {
  PRINTDLGW pd{};
  pd.Flags = PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE |
             PD_ENABLEPRINTHOOK;
  pd.lpfnPrintHook = PlacementHook;
  pd.nCopies = 1;
  UniqueGlobal devMode, devNames;
  if (!RunPrintDlg(pd, devMode, devNames)) return false;

  Collate = (pd.Flags & PD_COLLATE) != 0;
  PrintToFile = (pd.Flags & PD_PRINTTOFILE) != 0;
  PrintRange = (pd.Flags & PD_PAGENUMS)   ? TPrintRange::prPageNums
               : (pd.Flags & PD_SELECTION) ? TPrintRange::prSelection
                                           : TPrintRange::prAllPages;
  FromPage = pd.nFromPage;
  ToPage = pd.nToPage;
  {
    // A driver that cannot make copies leaves the count to the dialog; one
    // copy means the count in the settings stands.
    GlobalLockScope<DEVMODEW> mode(devMode.Get());
    if (mode.Get()) {
      if (pd.nCopies > 1) {
        mode.Get()->dmCopies = static_cast<short>(pd.nCopies);
        mode.Get()->dmFields |= DM_COPIES;
      }
      Copies = mode.Get()->dmCopies;
    } else {
      Copies = pd.nCopies;
    }
  }
  Printer().SetPrinter(std::move(devMode), std::move(devNames));
  return true;
}

bool TPrinterSetupDialog::Execute() {
  PRINTDLGW pd{};
  // Windows calls the setup hook here, Wine the print hook: both place it.
  pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK | PD_ENABLEPRINTHOOK;
  pd.lpfnSetupHook = PlacementHook;
  pd.lpfnPrintHook = PlacementHook;
  UniqueGlobal devMode, devNames;
  if (!RunPrintDlg(pd, devMode, devNames)) return false;
  Printer().SetPrinter(std::move(devMode), std::move(devNames));
  return true;
}

}  // namespace ui
