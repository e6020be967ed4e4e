// The folder browser's three lists: drives, folders, picture files.
// Each may drive the next one (DirList, FileList); the links are one way
// and dropped when the target goes. Changing onto a drive or into a folder
// that fails raises EInOutError and leaves every list as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/std_controls.h"
#include "view/browser_glyphs.h"

namespace view {

// The EInOutError text for a system error code.
std::wstring InOutErrorMessage(unsigned long code);

// An owner-drawn list of names with type-ahead: typed characters gather in
// a search buffer that starts afresh after 500 ms without a key, and the
// first name beginning with it (letter case ignored) is selected.
class TBrowserListBox : public ui::TListBox {
 public:
  int Count() const { return static_cast<int>(shown_.size()); }
  // The text of entry i as the list shows it.
  const std::wstring& Item(int i) const { return shown_[static_cast<size_t>(i)]; }
  int ItemIndex() const;
  // Changes the highlight only; no handler runs.
  void SetItemIndex(int index);

 protected:
  TBrowserListBox();
  void SetShown(std::vector<std::wstring> texts);
  void InitHandle() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Type-ahead (or Backspace) has just selected an entry.
  virtual void TypedSelection() {}
  int TextHeight() const;
  // Fills an entry's background and sets its text colours, highlighted when selected.
  void PaintEntryBackground(const DRAWITEMSTRUCT& dis) const;
  void PaintFocus(const DRAWITEMSTRUCT& dis) const;

 private:
  void KeyChar(wchar_t ch);
  std::vector<std::wstring> shown_;
  std::wstring search_;
  unsigned long lastKey_ = 0;
};

class TFileListBox : public TBrowserListBox {
 public:
  TFileListBox();
  const wchar_t* ClassName() const override { return L"TFileListBox"; }
  const std::wstring& Mask() const { return mask_; }
  // Lists again when the value changes and the list is already on screen.
  void SetMask(const std::wstring& mask);
  const std::wstring& Directory() const { return directory_; }
  // A folder other than the list's own (letter case ignored) is listed at
  // once when the list is on screen, otherwise when it is first shown.
  void SetDirectory(const std::wstring& dir);
  // The folder, "\" unless it ends in one, and the selected name; "" if none.
  std::wstring SelectedFilePath() const;
  // Lists the folder now: it becomes the process's current folder.
  void ReadFileNames();
  // Selects the entry of that name (letter case ignored) without loading
  // it, listing first if the list has not been on screen; false if absent.
  bool SelectName(const std::wstring& name);
  // The entries were listed anew (another folder, or the same again).
  std::function<void()> OnListed;
  // The first listing comes just before the window first shows, or, after
  // this call, with the first paint: for when another folder or mask is
  // on its way by then.
  void ListOnFirstPaint() { listBeforeShow_ = false; }

 protected:
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void TypedSelection() override { Click(); }
  void BeforeFirstShow() override;

 private:
  std::wstring mask_ = L"*.*";
  std::wstring directory_;
  bool onScreen_ = false;
  bool listBeforeShow_ = true;
};

class TDriveComboBox;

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
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend class TDriveComboBox;
  void ChangeTo(const std::wstring& path);
  void BuildEntries();
  int GlyphLeft(int i) const;
  TFileListBox* fileList_ = nullptr;
  TDriveComboBox* driveCombo_ = nullptr;  // the box whose DirList we are
  std::wstring directory_;
  std::vector<TDirEntry> entries_;
  bool keepsCase_ = true;
  bool caseSensitive_ = false;
};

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

}  // namespace view
