// The file list: the names in one folder that match the mask, sorted,
// letter case ignored. A folder list may drive it (FileList); changing
// into a folder that fails raises EInOutError and leaves the list as it was.
// The first listing comes once the window has painted, so a folder of
// thousands of files does not hold the window up; a screenful goes in at
// once and the rest in parts, and anything that reads the list or acts on
// it before then (a key, a click, SelectName) finds it whole.
// A search the system refuses for the length of the folder's path raises
// it too, and leaves the list empty rather than showing part of the folder.
// The entries go by name unless another order is chosen; by date taken,
// they show by their write times at first and sort again when the dates
// have been read on another thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/browser_list_box.h"
#include "browser/list_order.h"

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
  // once when the list is on screen, otherwise after it is first painted.
  void SetDirectory(const std::wstring& dir);
  // The folder, "\" unless it ends in one, and the selected name; "" if none.
  std::wstring SelectedFilePath() const;
  // Lists the folder now: it becomes the process's current folder.
  void ReadFileNames();
  // Selects the entry of that name (letter case ignored) without loading
  // it, listing first if the folder has not been listed; false if absent.
  bool SelectName(const std::wstring& name);
  // The entry of the file at path (the list's folder and a name in it),
  // listing first if the folder has not been listed; -1 if it has none.
  int IndexOfPath(const std::wstring& path);
  // What a file deleted or renamed leaves: the entry goes, or takes the
  // new name in its place, and the others stay where they are. A removed
  // entry leaves nothing selected; a renamed one stays as selected as it was.
  void RemoveEntry(int index);
  void RenameEntry(int index, const std::wstring& name);
  // The entries were listed anew (another folder, or the same again).
  std::function<void()> OnListed;

  // The order of the entries, for every folder listed from now on. A change
  // sorts the entries held again; the selected one stays selected.
  TFileOrder Order() const { return order_; }
  void SetOrder(TFileOrder order);
  // What the order by date taken reads of each file, on another thread.
  TDateTakenReader DateTaken;
  // Dates taken are being read for the entries held.
  bool ReadingDatesTaken() const { return datesTaken_.Reading(); }
  // The entries held were sorted again, the selected one kept selected:
  // another order was chosen, or the dates taken came in.
  std::function<void()> OnReordered;

 protected:
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void TypedSelection() override { Click(); }
  void BeforeFirstShow() override;

 private:
  void ReadFileNames(size_t firstPart);
  // The first listing, or the next part of its entries.
  void ListingStep();
  // The first listing now and whole, if it is still to come.
  void Settle();
  // Sorts entries_ and shows them, the first `firstPart` at once.
  void Arrange(size_t firstPart);
  void Reorder();
  // The entries shown, in the order shown.
  std::vector<TFileEntry> entries_;
  TFileOrder order_ = TFileOrder::Name;
  TDatesTaken datesTaken_;
  std::wstring mask_ = L"*.*";
  std::wstring directory_;
  bool onScreen_ = false;
  bool firstListingDue_ = false;
};

}  // namespace browser
