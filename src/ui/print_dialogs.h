// The system's Print and Printer setup dialogs as components of a form.
// Both work on copies of the printer object's settings; a confirmed choice
// becomes the current printer's.
#pragma once

#include <windows.h>

#include "ui/component.h"

namespace ui {

enum class TPrintRange { prAllPages, prSelection, prPageNums };

class TPrintDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TPrintDialog"; }
  // Runs the dialog for the current printer: true when confirmed. The
  // fields below change only then.
  bool Execute();

  bool Collate = false;
  bool PrintToFile = false;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  int FromPage = 0;
  int ToPage = 0;
  int Copies = 0;
};

class TPrinterSetupDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TPrinterSetupDialog"; }
  // Runs the dialog for the current printer: true when confirmed.
  bool Execute();
};

}  // namespace ui
