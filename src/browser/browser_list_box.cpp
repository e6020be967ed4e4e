#include "browser/browser_list_box.h"

#include <algorithm>
#include <utility>

#include "browser/list_fill.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/system_facts.h"

namespace browser {

namespace {
constexpr unsigned long kTypeAheadMs = 500;
}  // namespace

TBrowserListBox::TBrowserListBox() { ownerDraw_ = true; }

int TBrowserListBox::ItemIndex() const {
  if (!HandleAllocated()) return -1;
  return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
}

void TBrowserListBox::SetItemIndex(int index) {
  if (HandleAllocated()) SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TBrowserListBox::SetShown(std::vector<std::wstring> texts, size_t firstPart) {
  shown_ = std::move(texts);
  filled_ = 0;
  if (!HandleAllocated()) return;
  HWND wnd = Handle();
  // The control keeps a copy of every name, for screen readers and whoever
  // else asks it. Redrawing is off and the storage made once; the bulk
  // messages skip the subclass (see ListFill).
  size_t chars = 0;
  for (const std::wstring& text : shown_) chars += text.size() + 1;
  SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
  {
    ListFill fill(wnd);
    fill.Send(LB_RESETCONTENT, 0, 0);
    fill.Send(LB_INITSTORAGE, shown_.size(), static_cast<LPARAM>(chars * sizeof(wchar_t)));
  }
  Add(std::min(firstPart, shown_.size()));
  SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(wnd, nullptr, TRUE);
}

void TBrowserListBox::Add(size_t n) {
  ListFill fill(Handle());
  for (const size_t end = filled_ + n; filled_ < end; ++filled_)
    fill.Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown_[filled_].c_str()));
}

bool TBrowserListBox::FillMore(size_t n) {
  if (Filled() || !HandleAllocated()) return true;
  HWND wnd = Handle();
  // Entries past the end change nothing on screen but the scroll bar; a
  // paint still owed for the first ones must not be lost with redrawing off.
  const bool owed = GetUpdateRect(wnd, nullptr, FALSE);
  SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
  Add(std::min(n, shown_.size() - filled_));
  SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
  if (owed) InvalidateRect(wnd, nullptr, TRUE);
  return Filled();
}

void TBrowserListBox::RemoveShown(int index) {
  if (index < 0 || index >= Count()) return;
  // Every entry in the control first, so that its indices are ours.
  FillMore(shown_.size());
  shown_.erase(shown_.begin() + index);
  if (!HandleAllocated()) return;
  filled_ = shown_.size();
  SendMessageW(Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TBrowserListBox::ReplaceShown(int index, std::wstring text) {
  if (index < 0 || index >= Count()) return;
  FillMore(shown_.size());
  const auto at = static_cast<size_t>(index);
  shown_[at] = std::move(text);
  if (!HandleAllocated()) return;
  // The control's own copy too, for screen readers; its selection and
  // scroll place stay as they were.
  HWND wnd = Handle();
  const LRESULT selected = SendMessageW(wnd, LB_GETCURSEL, 0, 0);
  const LRESULT top = SendMessageW(wnd, LB_GETTOPINDEX, 0, 0);
  SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(wnd, LB_DELETESTRING, at, 0);
  SendMessageW(wnd, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(shown_[at].c_str()));
  if (selected == index) SendMessageW(wnd, LB_SETCURSEL, at, 0);
  SendMessageW(wnd, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(wnd, nullptr, TRUE);
}

void TBrowserListBox::InitHandle() {
  TListBox::InitHandle();
  // A new control is empty already; nothing listed yet means nothing to send.
  if (!shown_.empty()) SetShown(std::move(shown_));
}

int TBrowserListBox::TextHeight() const {
  ui::WindowDC dc(Handle());
  ui::SelectObjectScope font(dc.Get(), FontHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  return tm.tmHeight;
}

bool TBrowserListBox::NeedsEveryEntry(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
         (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEMOVE) ||
         (msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK) || msg == WM_VSCROLL || msg == WM_HSCROLL ||
         (msg >= LB_ADDSTRING && msg <= LB_MSGMAX);
}

LRESULT TBrowserListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (!Filled() && NeedsEveryEntry(msg)) FillMore(shown_.size());
  if (msg == WM_CHAR) {
    KeyChar(static_cast<wchar_t>(wp));
    return 0;
  }
  return TListBox::WndProc(msg, wp, lp);
}

bool TBrowserListBox::Typing() const { return !search_.empty() && ui::TickCount() - lastKey_ < kTypeAheadMs; }

void TBrowserListBox::KeyChar(wchar_t ch) {
  if (ch < L' ' && ch != L'\b') return;
  const unsigned long now = ui::TickCount();
  if (now - lastKey_ >= kTypeAheadMs) search_.clear();
  lastKey_ = now;
  if (ch == L'\b') {
    if (!search_.empty()) search_.pop_back();
    if (!search_.empty()) return;
    SetItemIndex(0);
    TypedSelection();
    return;
  }
  search_ += ch;
  for (int i = 0; i < Count(); ++i)
    if (ui::StartsWithNoCase(Item(i), search_)) {
      SetItemIndex(i);
      TypedSelection();
      return;
    }
}

void TBrowserListBox::PaintEntryBackground(const DRAWITEMSTRUCT& dis) const {
  const bool selected = (dis.itemState & ODS_SELECTED) && dis.itemID != static_cast<UINT>(-1);
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : ui::ColorToRGB(Color());
  // The DC's own brush: no brush made and deleted for every row painted.
  const COLORREF oldBrush = SetDCBrushColor(dis.hDC, back);
  FillRect(dis.hDC, &dis.rcItem, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dis.hDC, oldBrush);
  SetBkMode(dis.hDC, TRANSPARENT);
  SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ui::ColorToRGB(Font().Color));
}

void TBrowserListBox::PaintFocus(const DRAWITEMSTRUCT& dis) const {
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
}

}  // namespace browser
