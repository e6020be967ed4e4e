// The file list: the names in one folder that match the mask, sorted,
// letter case ignored. A folder list may drive it (FileList); changing
// into a folder that fails raises EInOutError and leaves the list as it was.
// A search the system refuses for the length of the folder's path raises
// it too, and leaves the list empty rather than showing part of the folder.
#pragma once

#include <functional>
#include <string>

#include "browser/browser_list_box.h"

namespace browser {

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

}  // namespace browser
