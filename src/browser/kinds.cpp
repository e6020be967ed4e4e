/*
 * Pairs each of the three controls with a name string spelled like its C++ type; renaming a type
 * leaves its string unchanged.
 */
#include "browser/kinds.h"

#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "ui/form_loader.h"

namespace browser {

void RegisterBrowserKinds() {
  ui::RegisterComponentClass<TDriveComboBox>(L"TDriveComboBox");
  ui::RegisterComponentClass<TDirectoryListBox>(L"TDirectoryListBox");
  ui::RegisterComponentClass<TFileListBox>(L"TFileListBox");
}

}  // namespace browser
