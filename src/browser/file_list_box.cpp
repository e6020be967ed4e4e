#include "browser/file_list_box.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "browser/file_system.h"
#include "ui/handles.h"
#include "ui/paths.h"

namespace browser {

namespace {

constexpr int kHourglassIndex = 100;
// The first listing's timer. A first part fills any screen; each further
// part is a few milliseconds of the control's time.
constexpr UINT_PTR kListingTimer = 0x7456;
constexpr size_t kFirstPart = 256;
constexpr size_t kPart = 8192;
constexpr UINT kDatesTaken = WM_APP + 2;

// The cursor in force is put back however a listing ends.
class CursorRestore {
 public:
  CursorRestore() : saved_(GetCursor()) {}
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;
  ~CursorRestore() { SetCursor(saved_); }

 private:
  HCURSOR saved_;
};

std::vector<std::wstring> SplitMask(const std::wstring& mask) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= mask.size()) {
    size_t end = mask.find(L';', start);
    if (end == std::wstring::npos) end = mask.size();
    if (end > start) out.push_back(mask.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// As ui::LowerCase gives it, without a call into the system for a name of
// ASCII letters, as most are.
void LowerInto(const wchar_t* name, std::wstring& out) {
  out.assign(name);
  for (wchar_t& c : out) {
    if (c >= 0x80) {
      out = ui::LowerCase(name);
      return;
    }
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
  }
}

}  // namespace

TFileListBox::TFileListBox() : directory_(Fs().CurrentDir()) {}

void TFileListBox::SetMask(const std::wstring& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  if (onScreen_) ReadFileNames();
}

void TFileListBox::SetDirectory(const std::wstring& dir) {
  if (ui::EqualNoCase(dir, directory_)) return;
  if (!onScreen_) {
    directory_ = dir;
    return;
  }
  // The folder becomes ours only once the system let us into it.
  ChangeDirOrRaise(dir);
  directory_ = dir;
  ReadFileNames();
}

std::wstring TFileListBox::SelectedFilePath() const {
  const int index = ItemIndex();
  if (index < 0 || Count() == 0) return L"";
  if (SendMessageW(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0) <= 0) return L"";
  return ui::JoinPath(directory_, Item(index));
}

void TFileListBox::ReadFileNames() { ReadFileNames(static_cast<size_t>(-1)); }

void TFileListBox::ReadFileNames(size_t firstPart) {
  // Whatever listing was still to come, this one stands for it.
  firstListingDue_ = false;
  ChangeDirOrRaise(directory_);
  CursorRestore cursor;
  std::vector<TFileEntry> entries;
  // The old entries go with the new ones coming in, in one step: emptying
  // the list first would hide its scroll bar only to show it again.
  try {
    // One pass over the folder, the patterns matched here against the long
    // name: a search per pattern costs a scan each, and the system's search
    // also answers by the 8.3 alias ("*.tif" finds "a.tiff"). A name is
    // listed once for each pattern it matches, as the searches listed it.
    std::vector<NamePattern> patterns;
    for (const std::wstring& pattern : SplitMask(mask_)) patterns.emplace_back(pattern);
    std::wstring lowered;
    std::vector<std::wstring> names;
    std::vector<TFileEntry> facts;
    FindOrRaise(directory_, L"*", [&names, &facts, &patterns, &lowered](const WIN32_FIND_DATAW& fd) {
      constexpr DWORD skip =
          FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8 /* volume label */;
      if (fd.dwFileAttributes & skip) return;
      LowerInto(fd.cFileName, lowered);
      for (const NamePattern& pattern : patterns) {
        if (!pattern.MatchesLowered(lowered)) continue;
        names.emplace_back(fd.cFileName);
        TFileEntry& e = facts.emplace_back();
        e.written = (std::uint64_t{fd.ftLastWriteTime.dwHighDateTime} << 32) | fd.ftLastWriteTime.dwLowDateTime;
        e.size = (std::uint64_t{fd.nFileSizeHigh} << 32) | fd.nFileSizeLow;
        if (names.size() == kHourglassIndex + 1) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      }
    });
    const std::vector<size_t> byName = ui::SortedOrderNoCase(names);
    entries.reserve(names.size());
    for (size_t rank = 0; rank < byName.size(); ++rank) {
      TFileEntry& e = entries.emplace_back(std::move(facts[byName[rank]]));
      e.name = std::move(names[byName[rank]]);
      e.nameRank = rank;
    }
  } catch (...) {
    datesTaken_.Cancel();
    entries_.clear();
    SetShown({});
    if (OnListed) OnListed();
    throw;
  }
  entries_ = std::move(entries);
  Arrange(firstPart);
  if (Filled() && HandleAllocated()) KillTimer(Handle(), kListingTimer);
  if (OnListed) OnListed();
}

void TFileListBox::Arrange(size_t firstPart) {
  if (order_ == TFileOrder::DateTaken)
    datesTaken_.Fill(entries_, directory_, DateTaken, HandleAllocated() ? Handle() : nullptr, kDatesTaken);
  else
    datesTaken_.Cancel();
  ArrangeEntries(entries_, order_);
  std::vector<std::wstring> names;
  names.reserve(entries_.size());
  for (const TFileEntry& e : entries_) names.push_back(e.name);
  SetShown(std::move(names), firstPart);
}

void TFileListBox::SetOrder(TFileOrder order) {
  if (order == order_) return;
  order_ = order;
  Reorder();
}

void TFileListBox::Reorder() {
  // Nothing is listed yet; the first listing comes in the order.
  if (firstListingDue_) return;
  // The selected entry keeps its place on screen where it can.
  const int selected = ItemIndex();
  const int fromTop = HandleAllocated() ? selected - static_cast<int>(SendMessageW(Handle(), LB_GETTOPINDEX, 0, 0)) : 0;
  const size_t rank = selected >= 0 && static_cast<size_t>(selected) < entries_.size()
                          ? entries_[static_cast<size_t>(selected)].nameRank
                          : static_cast<size_t>(-1);
  Arrange(static_cast<size_t>(-1));
  if (Filled() && HandleAllocated()) KillTimer(Handle(), kListingTimer);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].nameRank == rank) {
      const int index = static_cast<int>(i);
      SendMessageW(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(std::max(index - fromTop, 0)), 0);
      SetItemIndex(index);
      break;
    }
  if (OnReordered) OnReordered();
}

void TFileListBox::ListingStep() {
  if (!firstListingDue_) {
    if (FillMore(kPart)) KillTimer(Handle(), kListingTimer);
    return;
  }
  // The timer stops first: a failure goes to the error dialog once.
  KillTimer(Handle(), kListingTimer);
  ReadFileNames(kFirstPart);
  if (!Filled()) SetTimer(Handle(), kListingTimer, 0, nullptr);
}

void TFileListBox::Settle() {
  if (!firstListingDue_) return;
  onScreen_ = true;
  ReadFileNames();
}

bool TFileListBox::SelectName(const std::wstring& name) {
  if (!onScreen_) firstListingDue_ = true;
  Settle();
  for (int i = 0; i < Count(); ++i)
    if (ui::EqualNoCase(Item(i), name)) {
      SetItemIndex(i);
      return true;
    }
  return false;
}

int TFileListBox::IndexOfPath(const std::wstring& path) {
  Settle();
  for (int i = 0; i < Count(); ++i)
    if (ui::SamePath(ui::JoinPath(directory_, Item(i)), path)) return i;
  return -1;
}

void TFileListBox::RemoveEntry(int index) { RemoveShown(index); }

void TFileListBox::RenameEntry(int index, const std::wstring& name) { ReplaceShown(index, name); }

void TFileListBox::CommandNotify(WORD code) {
  if (code == LBN_SELCHANGE) Click();
}

bool TFileListBox::DrawItem(DRAWITEMSTRUCT& dis) {
  ui::SelectObjectScope font(dis.hDC, FontHandle());
  PaintEntryBackground(dis);
  if (dis.itemID < static_cast<UINT>(Count())) {
    const std::wstring& name = Item(static_cast<int>(dis.itemID));
    ExtTextOutW(dis.hDC, dis.rcItem.left + 2, dis.rcItem.top, ETO_CLIPPED, &dis.rcItem, name.c_str(),
                static_cast<UINT>(name.size()), nullptr);
  }
  PaintFocus(dis);
  return true;
}

void TFileListBox::BeforeFirstShow() {
  // From now on a key or a click may come before the first paint: it
  // finds the folder listed.
  if (!onScreen_) firstListingDue_ = true;
}

LRESULT TFileListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kListingTimer) {
    ListingStep();
    return 0;
  }
  if (msg == kDatesTaken) {
    if (order_ == TFileOrder::DateTaken && datesTaken_.Collect(wp, entries_, directory_)) Reorder();
    return 0;
  }
  // The first listing waits until the list is on screen, by when the mask
  // is set, and then for the rest of the window: a timer comes only when
  // nothing else waits, paints included.
  if (msg == WM_PAINT && !onScreen_) {
    onScreen_ = true;
    firstListingDue_ = true;
    SetTimer(Handle(), kListingTimer, 0, nullptr);
  }
  if (firstListingDue_ && NeedsEveryEntry(msg)) Settle();
  return TBrowserListBox::WndProc(msg, wp, lp);
}

}  // namespace browser
