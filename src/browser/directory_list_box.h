// The folder list: the current folder's ancestors, the folder itself and
// its subfolders. A drive box may drive it (DirList), and it may drive a
// file list (FileList); the links are one way and dropped when the target
// goes. Changing onto a drive or into a folder that fails raises
// EInOutError and leaves every list as it was.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "browser/browser_list_box.h"

namespace browser {

class TDriveComboBox;
class TFileListBox;

enum class TDirEntryKind { Ancestor, Current, Subfolder };
struct TDirEntry {
  std::wstring name;
  TDirEntryKind kind;
};

class TDirectoryListBox : public TBrowserListBox {
 public:
  TDirectoryListBox();
  ~TDirectoryListBox() override;
  const wchar_t* ClassName() const override { return L"TDirectoryListBox"; }
  TFileListBox* FileList() const { return fileList_; }
  void SetFileList(TFileListBox* list);
  const ui::PropertyTable& Properties() const override;
  void Notification(ui::TComponent* dying) override;

  const std::wstring& Directory() const { return directory_; }
  // Opens a folder: it becomes the process's current folder and the list's
  // folder as the system reports it; the file list follows.
  void SetDirectory(const std::wstring& path);
  // The lower-case drive letter of the folder, 0 for a server path.
  wchar_t Drive() const;
  // Moves onto the drive's own current folder.
  void SetDrive(wchar_t letter);
  const std::vector<TDirEntry>& Entries() const { return entries_; }
  // The folder that opening entry i would make current.
  std::wstring EntryPath(int i) const;
  // Opens the highlighted entry, as a double-click or Enter does.
  void OpenSelected();
  bool KeepsCase() const { return keepsCase_; }

 protected:
  void InitHandle() override;
  void ChooseItemHeight() override;
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend class TDriveComboBox;
  void ChangeTo(const std::wstring& path);
  // The folder's visible subfolders, sorted; raises EInOutError when the
  // system refuses the path's length.
  static std::vector<std::wstring> Subfolders(const std::wstring& folder);
  void BuildEntries(std::vector<std::wstring> subfolders);
  // The start folder's subfolders, if they are still to come.
  void ListStartSubfolders();
  int GlyphLeft(int i) const;
  TFileListBox* fileList_ = nullptr;
  TDriveComboBox* driveCombo_ = nullptr;  // the box whose DirList we are
  std::wstring directory_;
  std::vector<TDirEntry> entries_;
  bool keepsCase_ = true;
  bool caseSensitive_ = false;
  // The start folder's subfolders come once the window has painted: a
  // folder of thousands of files takes a while to search.
  bool subfoldersDue_ = false;
  // The first listing's failure, raised again from the message loop.
  std::exception_ptr startFailure_;
};

}  // namespace browser
