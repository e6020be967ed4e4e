#include "browser.h"

#include "exceptions.h"

namespace view {

namespace {
template <class T>
void Relink(ui::TComponent* self, T*& slot, T* target) {
  if (slot) slot->RemoveFreeNotification(self);
  slot = target;
  if (slot) slot->FreeNotification(self);
}
}  // namespace

TDirectoryListBox::~TDirectoryListBox() { Relink<TFileListBox>(this, fileList_, nullptr); }

void TDirectoryListBox::SetFileList(TFileListBox* list) { Relink(this, fileList_, list); }

bool TDirectoryListBox::SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) {
  if (name != L"FileList") return TListBox::SetProperty(name, value, ctx);
  ctx.Reference(*this, name, value, [this](ui::TComponent* c) {
    auto* list = dynamic_cast<TFileListBox*>(c);
    if (!list) throw ui::EReadError(L"Invalid property value");
    SetFileList(list);
  });
  return true;
}

void TDirectoryListBox::Notification(ui::TComponent* dying) {
  if (dying == fileList_) fileList_ = nullptr;
}

TDriveComboBox::~TDriveComboBox() { Relink<TDirectoryListBox>(this, dirList_, nullptr); }

void TDriveComboBox::SetDirList(TDirectoryListBox* list) { Relink(this, dirList_, list); }

bool TDriveComboBox::SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) {
  if (name != L"DirList") return TComboBox::SetProperty(name, value, ctx);
  ctx.Reference(*this, name, value, [this](ui::TComponent* c) {
    auto* list = dynamic_cast<TDirectoryListBox*>(c);
    if (!list) throw ui::EReadError(L"Invalid property value");
    SetDirList(list);
  });
  return true;
}

void TDriveComboBox::Notification(ui::TComponent* dying) {
  if (dying == dirList_) dirList_ = nullptr;
}

}  // namespace view
