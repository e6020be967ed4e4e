// The drive box: every drive with its glyph and its volume label or share.
// It may drive a folder list (DirList); the link is one way and dropped
// when the list goes.
#pragma once

#include <string>
#include <vector>

#include "browser/glyphs.h"
#include "ui/std_controls.h"

namespace browser {

class TDirectoryListBox;

struct TDriveEntry {
  wchar_t letter;
  std::wstring text;
  GlyphKind glyph;
};

class TDriveComboBox : public ui::TComboBox {
 public:
  TDriveComboBox();
  ~TDriveComboBox() override;
  const wchar_t* ClassName() const override { return L"TDriveComboBox"; }
  TDirectoryListBox* DirList() const { return dirList_; }
  void SetDirList(TDirectoryListBox* list);
  const ui::PropertyTable& Properties() const override;
  void Notification(ui::TComponent* dying) override;

  // The current drive letter in lower case, 0 when none.
  wchar_t Drive() const { return drive_; }
  // As a pick by the user: the same drive again is no change.
  void SetDrive(wchar_t letter);
  const std::vector<TDriveEntry>& Entries() const { return entries_; }

 protected:
  void InitHandle() override;
  void ChooseItemHeight() override;
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;

 private:
  friend class TDirectoryListBox;
  // Records the drive and shows it, without telling the folder list.
  void ShowDrive(wchar_t letter);
  void BuildEntries();
  TDirectoryListBox* dirList_ = nullptr;
  wchar_t drive_ = 0;
  std::vector<TDriveEntry> entries_;
};

}  // namespace browser
