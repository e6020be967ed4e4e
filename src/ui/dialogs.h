// The system's common dialogs as components of a form.
#pragma once

#include <windows.h>

#include <string>

#include "ui/component.h"

namespace ui {

enum TOpenOption : unsigned { ofPathMustExist = 1, ofFileMustExist = 2 };

class TOpenDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TOpenDialog"; }
  // "Description|pattern|Description|pattern..."
  std::wstring Filter;
  int FilterIndex = 1;
  std::wstring FileName;
  unsigned Options = 0;
  // Runs the dialog; FileName and FilterIndex change only on confirmation.
  bool Execute();
  const PropertyTable& Properties() const override;
};

// Where the system's dialogs open: centred across the monitor that shows
// the active window, with a third of the free height above them.
POINT CommonDialogPosition(HWND activeWindow, SIZE dialog);

}  // namespace ui
