#include "ui/rename_dialog.h"

namespace ui {

int NameEnd(const std::wstring& fileName) {
  const size_t dot = fileName.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) return static_cast<int>(fileName.size());
  return static_cast<int>(dot);
}

TRenameDialog::TRenameDialog() {
  OnKeyPreview = [this](const MSG& m) {
    if (m.wParam != VK_ESCAPE) return false;
    SetModalResult(BitBtn2->ModalResult());
    return true;
  };
}

bool TRenameDialog::Execute(std::wstring& name) {
  Edit1->SetText(name);
  Edit1->SetEntrySelection(0, NameEnd(name));
  // Each time the field, not whichever control had the focus last time.
  NoteFocus(Edit1);
  if (ShowModal() != BitBtn1->ModalResult()) return false;
  name = Edit1->Text();
  return true;
}

}  // namespace ui
