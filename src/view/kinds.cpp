#include "kinds.h"

#include "browser.h"
#include "form_loader.h"
#include "image.h"

namespace view {

void RegisterViewKinds() {
  ui::RegisterKind<TImage>(L"TImage");
  ui::RegisterKind<TDriveComboBox>(L"TDriveComboBox");
  ui::RegisterKind<TDirectoryListBox>(L"TDirectoryListBox");
  ui::RegisterKind<TFileListBox>(L"TFileListBox");
}

}  // namespace view
