#include "view/kinds.h"

#include "ui/form_loader.h"
#include "view/browser.h"
#include "view/image.h"

namespace view {

void RegisterViewKinds() {
  ui::RegisterComponentClass<TImage>(L"TImage");
  ui::RegisterComponentClass<TDriveComboBox>(L"TDriveComboBox");
  ui::RegisterComponentClass<TDirectoryListBox>(L"TDirectoryListBox");
  ui::RegisterComponentClass<TFileListBox>(L"TFileListBox");
}

}  // namespace view
