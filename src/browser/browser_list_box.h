// What the folder list and the file list share: an owner-drawn list of
// names with type-ahead.
#pragma once

#include <string>
#include <vector>

#include "ui/std_controls.h"

namespace browser {

// Typed characters gather in a search buffer that starts afresh after
// 500 ms without a key, and the first name beginning with it (letter case
// ignored) is selected.
class TBrowserListBox : public ui::TListBox {
 public:
  int Count() const { return static_cast<int>(shown_.size()); }
  // The text of entry i as the list shows it.
  const std::wstring& Item(int i) const { return shown_[static_cast<size_t>(i)]; }
  int ItemIndex() const;
  // Changes the highlight only; no handler runs.
  void SetItemIndex(int index);
  // A name is being typed: the search holds characters, the last of them
  // typed less than 500 ms ago. A space or Backspace then belongs to it.
  bool Typing() const;

 protected:
  TBrowserListBox();
  // The texts become the entries. The control gets the first `firstPart`
  // of them now and the rest from FillMore; until then a message that
  // reads the control or acts on it (a key, a click, a scroll, any LB_
  // message) first puts the rest in, so it finds every entry in place.
  void SetShown(std::vector<std::wstring> texts, size_t firstPart = static_cast<size_t>(-1));
  // Puts up to n more of the entries into the control; true once all are in.
  bool FillMore(size_t n);
  // One entry out, or another text in an entry's place; the others stay
  // where they are, and so does the selection of another entry.
  void RemoveShown(int index);
  void ReplaceShown(int index, std::wstring text);
  bool Filled() const { return filled_ == shown_.size(); }
  // A message that reads the control's entries or moves in them.
  static bool NeedsEveryEntry(UINT msg);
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
  void Add(size_t n);
  std::vector<std::wstring> shown_;
  // How many of shown_ the control holds.
  size_t filled_ = 0;
  std::wstring search_;
  unsigned long lastKey_ = 0;
};

}  // namespace browser
