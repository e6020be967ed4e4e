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

// The system's folder picker. Folder is offered first when it still
// exists, and holds the folder chosen once Execute confirms one.
class TFolderDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TFolderDialog"; }
  std::wstring Title;
  std::wstring Folder;
  // Runs the dialog; false when it is cancelled. A failure of the dialog
  // itself raises EOSError.
  bool Execute();
};

// Where the system's dialogs open: centred across the monitor that shows
// the active window, with a third of the free height above them.
POINT CommonDialogPosition(HWND activeWindow, SIZE dialog);

}  // namespace ui
