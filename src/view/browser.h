// The folder browser's three lists: drives, folders, picture files.
// Each may drive the next one (DirList, FileList); the links are one way
// and dropped when the target goes.
#pragma once

#include "std_controls.h"

namespace view {

class TFileListBox : public ui::TListBox {
 public:
  const wchar_t* ClassName() const override { return L"TFileListBox"; }
  const std::wstring& Mask() const { return mask_; }
  void SetMask(const std::wstring& mask) { mask_ = mask; }

 private:
  std::wstring mask_ = L"*.*";
};

class TDirectoryListBox : public ui::TListBox {
 public:
  ~TDirectoryListBox() override;
  const wchar_t* ClassName() const override { return L"TDirectoryListBox"; }
  TFileListBox* FileList() const { return fileList_; }
  void SetFileList(TFileListBox* list);
  bool SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) override;
  void Notification(ui::TComponent* dying) override;

 private:
  TFileListBox* fileList_ = nullptr;
};

class TDriveComboBox : public ui::TComboBox {
 public:
  ~TDriveComboBox() override;
  const wchar_t* ClassName() const override { return L"TDriveComboBox"; }
  TDirectoryListBox* DirList() const { return dirList_; }
  void SetDirList(TDirectoryListBox* list);
  bool SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) override;
  void Notification(ui::TComponent* dying) override;

 private:
  TDirectoryListBox* dirList_ = nullptr;
};

}  // namespace view
