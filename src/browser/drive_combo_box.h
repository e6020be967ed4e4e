// The drive box: every drive with its glyph and its volume label or share.
// It may drive a folder list (DirList); the link is one way and dropped
// when the list goes. The labels of network and optical drives (a server
// that is gone answers after the network's time-out, a disc spins up) are
// read on threads of their own: the box shows such a drive as one without
// a label and fills the label in when it comes. Removable drives show no
// label, so nothing asks them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/glyphs.h"
#include "ui/std_controls.h"

namespace browser {

class FileSystem;
class TDirectoryListBox;
struct TDriveLabelMailbox;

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
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend class TDirectoryListBox;
  // Records the drive and shows it, without telling the folder list.
  void ShowDrive(wchar_t letter);
  void BuildEntries();
  void ReadLabelsAside(FileSystem& fs, const std::vector<wchar_t>& letters);
  // Nothing more comes from the threads of the last build.
  void CloseMailbox();
  // Fills in the labels that have come.
  void TakeLabels();
  TDirectoryListBox* dirList_ = nullptr;
  wchar_t drive_ = 0;
  std::vector<TDriveEntry> entries_;
  std::shared_ptr<TDriveLabelMailbox> mailbox_;
};

}  // namespace browser
