// A small modal window that asks for a file's new name: the name in a
// field, selected without its extension so that typing replaces only the
// name, with OK and Cancel (Enter and Esc). Its texts and layout are its
// window description's, named after the class.
#pragma once

#include <string>

#include "ui/form.h"
#include "ui/std_controls.h"

namespace ui {

class TRenameDialog : public TForm {
 public:
  TRenameDialog();
  const wchar_t* ClassName() const override { return L"TRenameDialog"; }

  TLabel* Label1 = Field(L"Label1", Label1);
  TEdit* Edit1 = Field(L"Edit1", Edit1);
  TBitBtn* BitBtn1 = Field(L"BitBtn1", BitBtn1);
  TBitBtn* BitBtn2 = Field(L"BitBtn2", BitBtn2);

  // Shows the name; true, with the name as typed, when the user confirms.
  bool Execute(std::wstring& name);
};

// Where the field's selection ends for a file name: before its extension,
// or at its end when it has none (".jpg" alone is a name, not an extension).
int NameEnd(const std::wstring& fileName);

}  // namespace ui
