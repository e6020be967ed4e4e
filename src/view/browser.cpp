/*
 * Lets the user walk drives, folders and files in three linked controls. A chosen drive goes from
 * the combo to the folder list, which enters the folder, rebuilds its rows and passes the folder
 * on to the file list. The way back is ShowDrive, which changes just what the combo shows, so the
 * two cannot call each other in a circle. The controls share the current folder behind Fs(), and
 * entering one moves it for all of them. Links between controls are plain pointers, cleared
 * through free notifications when the other end dies.
 */
#include "view/browser.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/system_facts.h"
#include "view/browser_fs.h"
#include "view/list_fill.h"
#include "view/view_messages.h"

namespace view {

namespace {

// A key this long after the last one starts a new search: with one at tick 1000, a key at 1499
// adds to it and one at 1500 begins afresh.
constexpr unsigned long kTypeAheadMs = 500;
constexpr int kHourglassIndex = 100;

[[noreturn]] void RaiseInOutError(unsigned long code) { throw ui::EInOutError(InOutErrorMessage(code)); }

void ChangeDirOrRaise(const std::wstring& path) {
  // Zero is success; anything else is the system's code and is raised as it stands.
  if (DWORD code = Fs().SetCurrentDir(path)) RaiseInOutError(code);
}

// Critical-error prompts off for a scope, so a drive without a medium
// answers at once instead of asking the user.
class NoCriticalErrorPrompts {
 public:
  // The error mode belongs to the whole process, so the scope should stay short.
  NoCriticalErrorPrompts() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  NoCriticalErrorPrompts(const NoCriticalErrorPrompts&) = delete;
  NoCriticalErrorPrompts& operator=(const NoCriticalErrorPrompts&) = delete;
  ~NoCriticalErrorPrompts() { SetErrorMode(old_); }

 private:
  UINT old_;
};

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

// The patterns between semicolons, empty ones dropped: "*.bmp;;*.jpg" gives two, and an empty mask
// gives none, so nothing is listed for it.
std::vector<std::wstring> SplitMask(const std::wstring& mask) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= mask.size()) {
    size_t end = mask.find(L';', start);
    if (end == std::wstring::npos) end = mask.size();
    if (end > start) out.push_back(mask.substr(start, end - start));
    // After the last pattern this lands one past the size, which ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace

std::wstring InOutErrorMessage(unsigned long code) {
  for (const msg::InOutText& t : msg::InOutTexts)
    if (t.code == code) return t.text;
  return ui::Format(msg::InOutOther, {code});
}

// ---- TBrowserListBox

TBrowserListBox::TBrowserListBox() { ownerDraw_ = true; }

int TBrowserListBox::ItemIndex() const {
  if (!HandleAllocated()) return -1;
  // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected, so that case and a missing
  // window look the same to callers.
  return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so whoever needs the change acted on must do so itself, as
// KeyChar does with TypedSelection. An index of -1 clears the selection.
void TBrowserListBox::SetItemIndex(int index) {
  if (HandleAllocated()) SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TBrowserListBox::SetShown(std::vector<std::wstring> texts) {
  // Kept even without a window, for InitHandle to send once there is one.
  shown_ = std::move(texts);
  if (!HandleAllocated()) return;
  HWND wnd = Handle();
  // The control keeps a copy of every name, for screen readers and whoever
  // else asks it. Redrawing is off and the storage made once; the bulk
  // messages skip the subclass (see ListFill).
  size_t chars = 0;
  // One more for each terminating null: "abc" counts as 4 characters, 8 bytes.
  for (const std::wstring& text : shown_) chars += text.size() + 1;
  SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
  {
    ListFill fill(wnd);
    fill.Send(LB_RESETCONTENT, 0, 0);
    fill.Send(LB_INITSTORAGE, shown_.size(), static_cast<LPARAM>(chars * sizeof(wchar_t)));
    for (const std::wstring& text : shown_) fill.Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again paints nothing by itself, so the whole list is marked for painting.
  InvalidateRect(wnd, nullptr, TRUE);
}

// The base goes first, since SetShown sends nothing without a window. The names are moved out of
// shown_ and back into it, not copied.
void TBrowserListBox::InitHandle() {
  TListBox::InitHandle();
  // A new control is empty already; nothing listed yet means nothing to send.
  if (!shown_.empty()) SetShown(std::move(shown_));
}

int TBrowserListBox::TextHeight() const {
  ui::WindowDC dc(Handle());
  // The metrics are those of the font selected in the DC, so the list's own font must be in it
  // before they are read.
  ui::SelectObjectScope font(dc.Get(), FontHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  return tm.tmHeight;
}

LRESULT TBrowserListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) {
    // Not passed on, or the list box's built-in search by character would move the selection as
    // well.
    KeyChar(static_cast<wchar_t>(wp));
    return 0;
  }
  return TListBox::WndProc(msg, wp, lp);
}

void TBrowserListBox::KeyChar(wchar_t ch) {
  // Enter, Escape, Tab and the like neither join the search nor renew its time.
  if (ch < L' ' && ch != L'\b') return;
  const unsigned long now = ui::TickCount();
  if (now - lastKey_ >= kTypeAheadMs) search_.clear();
  lastKey_ = now;
  if (ch == L'\b') {
    // With "ab" typed, one backspace leaves "a" and the selection where it is; a second empties
    // the search and goes to the first row. A backspace after the time-out finds the search empty
    // already and goes there at once.
    if (!search_.empty()) search_.pop_back();
    if (!search_.empty()) return;
    SetItemIndex(0);
    TypedSelection();
    return;
  }
  // The letter stays even if nothing matches: after a failed "ax", a quick "b" looks for "axb".
  search_ += ch;
  // The search runs from the top, not from the selected row, so the first match in the list wins.
  for (int i = 0; i < Count(); ++i)
    if (ui::StartsWithNoCase(Item(i), search_)) {
      SetItemIndex(i);
      TypedSelection();
      return;
    }
}

void TBrowserListBox::PaintEntryBackground(const DRAWITEMSTRUCT& dis) const {
  // An empty list with the focus is drawn as item -1, which is never painted as selected.
  const bool selected = (dis.itemState & ODS_SELECTED) && dis.itemID != static_cast<UINT>(-1);
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : ui::ColorToRGB(Color());
  // The DC's own brush: no brush made and deleted for every row painted.
  const COLORREF oldBrush = SetDCBrushColor(dis.hDC, back);
  FillRect(dis.hDC, &dis.rcItem, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dis.hDC, oldBrush);
  // The text mode and colour stay set in the DC for the name the caller draws next, so the
  // background must be painted before the text.
  SetBkMode(dis.hDC, TRANSPARENT);
  SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ui::ColorToRGB(Font().Color));
}

void TBrowserListBox::PaintFocus(const DRAWITEMSTRUCT& dis) const {
  // DrawFocusRect inverts what is there, so it comes last, and drawing it twice would remove it.
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
}

// ---- TFileListBox

TFileListBox::TFileListBox() : directory_(Fs().CurrentDir()) {}

void TFileListBox::SetMask(const std::wstring& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  // Before the first listing the mask is just stored, and that listing will use it.
  if (onScreen_) ReadFileNames();
}

void TFileListBox::SetDirectory(const std::wstring& dir) {
  if (ui::EqualNoCase(dir, directory_)) return;
  if (!onScreen_) {
    // Not checked yet: a folder that cannot be entered is reported by the first listing.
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
  // In a list with multiple selection the index is that of the focused row, selected or not, so
  // the row itself is asked. An error is negative and counts as not selected.
  if (SendMessageW(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0) <= 0) return L"";
  return ui::JoinPath(directory_, Item(index));
}

void TFileListBox::ReadFileNames() {
  // Needed although SetDirectory has entered the folder, because the first listing arrives with
  // directory_ merely stored. A failure here leaves the old names in place and OnListed uncalled.
  ChangeDirOrRaise(directory_);
  CursorRestore cursor;
  std::vector<std::wstring> names;
  // The old entries go with the new ones coming in, in one step: emptying
  // the list first would hide its scroll bar only to show it again.
  try {
    for (const std::wstring& pattern : SplitMask(mask_))
      Fs().Find(ui::JoinPath(directory_, pattern), [&names](const WIN32_FIND_DATAW& fd) {
        constexpr DWORD skip =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8 /* volume label */;
        if (fd.dwFileAttributes & skip) return;
        names.emplace_back(fd.cFileName);
        // Tested for equality so that the cursor is set once, at the 101st name; short listings
        // never flicker to the hourglass.
        if (names.size() == kHourglassIndex + 1) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      });
    // Sorted after all patterns are read, so the names mix by alphabet and not by pattern.
    ui::SortNoCase(names);
  } catch (...) {
    // Half a listing is not shown: the list is emptied and OnListed told before the error goes on
    // to the caller.
    SetShown({});
    if (OnListed) OnListed();
    throw;
  }
  SetShown(std::move(names));
  if (OnListed) OnListed();
}

bool TFileListBox::SelectName(const std::wstring& name) {
  if (!onScreen_) {
    // Set before listing, so that if this fails, the next paint does not list and fail again.
    onScreen_ = true;
    ReadFileNames();
  }
  for (int i = 0; i < Count(); ++i)
    if (ui::EqualNoCase(Item(i), name)) {
      SetItemIndex(i);
      return true;
    }
  return false;
}

void TFileListBox::CommandNotify(WORD code) {
  if (code == LBN_SELCHANGE) Click();
}

bool TFileListBox::DrawItem(DRAWITEMSTRUCT& dis) {
  ui::SelectObjectScope font(dis.hDC, FontHandle());
  PaintEntryBackground(dis);
  // The item number of an empty list, -1, is the largest UINT and fails this test.
  if (dis.itemID < static_cast<UINT>(Count())) {
    const std::wstring& name = Item(static_cast<int>(dis.itemID));
    ExtTextOutW(dis.hDC, dis.rcItem.left + 2, dis.rcItem.top, ETO_CLIPPED, &dis.rcItem, name.c_str(),
                static_cast<UINT>(name.size()), nullptr);
  }
  PaintFocus(dis);
  return true;
}

void TFileListBox::BeforeFirstShow() {
  // Listed while the window is hidden, the list and its scroll bar are laid
  // out before anything paints, not redone on screen. A failure is left to
  // the first paint, which reports it as ever.
  if (onScreen_ || !listBeforeShow_) return;
  try {
    // Here onScreen_ is set after the listing, the reverse of WndProc, so that a failure leaves
    // the first paint to try again.
    ReadFileNames();
    onScreen_ = true;
  } catch (...) {
  }
}

LRESULT TFileListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The first listing waits until the list is on screen, by when the mask is set.
  if (msg == WM_PAINT && !onScreen_) {
    // Set first, since an error that left it false would come back with each repaint.
    onScreen_ = true;
    ReadFileNames();
  }
  return TBrowserListBox::WndProc(msg, wp, lp);
}

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox() : directory_(Fs().CurrentDir()) {}

namespace {
template <class T>
void Relink(ui::TComponent* self, T*& slot, T* target) {
  // Removed before added, so linking the same target again still leaves one notification. Either
  // side may be null.
  if (slot) slot->RemoveFreeNotification(self);
  slot = target;
  if (slot) slot->FreeNotification(self);
}
}  // namespace

// Withdraws the notification, or the file list would later call a folder list that is gone.
TDirectoryListBox::~TDirectoryListBox() { Relink<TFileListBox>(this, fileList_, nullptr); }

void TDirectoryListBox::SetFileList(TFileListBox* list) { Relink(this, fileList_, list); }

const ui::PropertyTable& TDirectoryListBox::Properties() const {
  static const ui::PropertyTableOf<TDirectoryListBox> table(
      &TBrowserListBox::Properties(),
      {{L"FileList", [](TDirectoryListBox& d, const ui::DescValue& v, ui::LoadContext& ctx) {
          ctx.Reference<TFileListBox>(d, L"FileList", v, [&d](TFileListBox* list) { d.SetFileList(list); });
        }}});
  return table;
}

void TDirectoryListBox::Notification(ui::TComponent* dying) {
  if (dying == fileList_) fileList_ = nullptr;
}

wchar_t TDirectoryListBox::Drive() const { return ui::DriveLetter(directory_); }

void TDirectoryListBox::SetDrive(wchar_t letter) {
  // In Win32 a bare "d:" means the folder last current on that drive, not its root. ChangeTo asks
  // afterwards where it led.
  const wchar_t bare[3] = {static_cast<wchar_t>(std::towlower(letter)), L':', L'\0'};
  ChangeTo(bare);
}

void TDirectoryListBox::SetDirectory(const std::wstring& path) {
  // EntryPath gives an empty path when no row is selected, so opening nothing does nothing.
  if (path.empty()) return;
  // Where the volume tells case apart, "Pics" and "pics" are two folders and a change of case
  // alone must go through.
  if (caseSensitive_ ? path == directory_ : ui::EqualNoCase(path, directory_)) return;
  const wchar_t letter = ui::DriveLetter(path);
  if (letter && letter != Drive() && driveCombo_) driveCombo_->ShowDrive(letter);
  ChangeTo(path);
}

void TDirectoryListBox::ChangeTo(const std::wstring& path) {
  ChangeDirOrRaise(path);
  // Read back instead of copying path, which may be as short as "d:". If entering failed, the
  // raise above came before any member changed.
  directory_ = Fs().CurrentDir();
  BuildEntries();
  if (fileList_) fileList_->SetDirectory(directory_);
}

// Fills the rows from the top: the folders leading to the current one, that one, then its
// subfolders by name. "c:\a\b" gives "c:\", "a" and "b", with "b" current in row 2, and the
// subfolders from row 3. EntryPath and GlyphLeft count on this order.
void TDirectoryListBox::BuildEntries() {
  const std::wstring drive = ui::DrivePart(directory_);
  const bool server = ui::IsServerPath(directory_);
  const DWORD flags = Fs().VolumeFlags(drive + L"\\");
  keepsCase_ = (flags & (FILE_CASE_PRESERVED_NAMES | FILE_CASE_SENSITIVE_SEARCH)) != 0;
  caseSensitive_ = (flags & FILE_CASE_SENSITIVE_SEARCH) != 0;

  entries_.clear();
  std::wstring rest = directory_;
  if (server) {
    entries_.push_back({drive + L"\\", TDirEntryKind::Ancestor});
    // With a drive part of "\\srv\share", "\\srv\share\x" leaves "x". The min keeps substr in
    // range when the path ends at the share, without a backslash.
    rest = directory_.substr(std::min(directory_.size(), drive.size() + 1));
  }
  if (server && rest.empty()) {
    entries_.back().kind = TDirEntryKind::Current;
  } else if (!server && !rest.empty() && rest.back() == L'\\') {
    // Taken whole, because splitting "c:\" at its backslash would add an empty row after the
    // drive.
    entries_.push_back({rest, TDirEntryKind::Current});
  } else {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t end; (end = rest.find(L'\\', start)) != std::wstring::npos; start = end + 1)
      pieces.push_back(rest.substr(start, end - start));
    pieces.push_back(rest.substr(start));
    // The drive's backslash was lost in the split and is put back: "c:" becomes "c:\".
    if (!server) pieces.front() += L'\\';
    for (size_t i = 0; i < pieces.size(); ++i)
      entries_.push_back({pieces[i], i + 1 < pieces.size() ? TDirEntryKind::Ancestor : TDirEntryKind::Current});
  }
  // Taken before the subfolders go in, while the current folder is still the last row.
  const int current = static_cast<int>(entries_.size()) - 1;

  std::vector<std::wstring> subfolders;
  Fs().Find(ui::JoinPath(directory_, L"*.*"), [&subfolders](const WIN32_FIND_DATAW& fd) {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return;
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") return;
    subfolders.push_back(name);
  });
  ui::SortNoCase(subfolders);
  for (auto& name : subfolders) entries_.push_back({std::move(name), TDirEntryKind::Subfolder});

  std::vector<std::wstring> texts;
  texts.reserve(entries_.size());
  // Lower case is for show; entries_ keeps the real spelling, from which the paths are made.
  for (auto& e : entries_) texts.push_back(keepsCase_ ? e.name : ui::LowerCase(e.name));
  SetShown(std::move(texts));
  // After SetShown, whose reset of the list drops any selection.
  SetItemIndex(current);
}

std::wstring TDirectoryListBox::EntryPath(int i) const {
  if (i < 0 || i >= static_cast<int>(entries_.size())) return L"";
  const std::wstring drive = ui::DrivePart(directory_);
  const TDirEntry& e = entries_[static_cast<size_t>(i)];
  if (i == 0) return drive + L"\\";
  if (e.kind == TDirEntryKind::Subfolder) return ui::JoinPath(directory_, e.name);
  if (e.kind == TDirEntryKind::Current) return directory_;
  // An ancestor: the folder's text up to its (i+1)-th "\" after the drive.
  const std::wstring after = directory_.substr(drive.size());
  size_t pos = 0;
  // For row 1 of "c:\a\b\c", after is "\a\b\c": the first backslash is at 0 and the second at 2,
  // so the result is "c:" plus "\a".
  for (int n = 0; n <= i && pos != std::wstring::npos; ++n) pos = after.find(L'\\', n == 0 ? 0 : pos + 1);
  return drive + after.substr(0, pos);
}

void TDirectoryListBox::OpenSelected() { SetDirectory(EntryPath(ItemIndex())); }

void TDirectoryListBox::InitHandle() {
  // The row is as high as the text or a scaled 16, whichever is more, so a small font does not
  // make it lower than that.
  itemHeight_ = std::max(TextHeight(), ui::ScreenScale().Apply(16));
  TBrowserListBox::InitHandle();
  BuildEntries();
}

void TDirectoryListBox::CommandNotify(WORD code) {
  if (code == LBN_DBLCLK) OpenSelected();
}

LRESULT TDirectoryListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    OpenSelected();
    return 0;
  }
  return TBrowserListBox::WndProc(msg, wp, lp);
}

int TDirectoryListBox::GlyphLeft(int i) const {
  // Rows down to the current folder step in by 4 pixels each, so row 2 starts at 10. The
  // subfolders of "c:\a\b", with two backslashes, share 6 + 8 = 14, one step further.
  if (entries_[static_cast<size_t>(i)].kind != TDirEntryKind::Subfolder) return 2 + 4 * i;
  return 6 + 4 * static_cast<int>(std::count(directory_.begin(), directory_.end(), L'\\'));
}

bool TDirectoryListBox::DrawItem(DRAWITEMSTRUCT& dis) {
  ui::SelectObjectScope font(dis.hDC, FontHandle());
  PaintEntryBackground(dis);
  // Both the shown names and entries_ are indexed below, so the number must lie within both.
  if (dis.itemID < static_cast<UINT>(Count()) && dis.itemID < entries_.size()) {
    const int i = static_cast<int>(dis.itemID);
    const TDirEntryKind kind = entries_[dis.itemID].kind;
    const GlyphKind glyph = kind == TDirEntryKind::Subfolder ? GlyphKind::ClosedFolder
                            : kind == TDirEntryKind::Current ? GlyphKind::CurrentFolder
                                                             : GlyphKind::OpenFolder;
    const SIZE size = GlyphSize(glyph);
    const int x = dis.rcItem.left + GlyphLeft(i);
    // Centred in the row: a glyph 16 high in a row of 20 starts 2 below its top.
    DrawGlyph(dis.hDC, glyph, x, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - size.cy) / 2);
    const std::wstring& text = Item(i);
    ExtTextOutW(dis.hDC, x + size.cx + 4, dis.rcItem.top, ETO_CLIPPED, &dis.rcItem, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
  }
  PaintFocus(dis);
  return true;
}

// ---- TDriveComboBox

TDriveComboBox::TDriveComboBox() : drive_(ui::DriveLetter(Fs().CurrentDir())) { ownerDraw_ = true; }

// Clears the link both ways, so the folder list is not left pointing at a combo that is gone.
TDriveComboBox::~TDriveComboBox() { SetDirList(nullptr); }

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  // Another combo may have taken the list over since, and its link must stay.
  if (dirList_ && dirList_->driveCombo_ == this) dirList_->driveCombo_ = nullptr;
  Relink(this, dirList_, list);
  if (dirList_) dirList_->driveCombo_ = this;
}

const ui::PropertyTable& TDriveComboBox::Properties() const {
  static const ui::PropertyTableOf<TDriveComboBox> table(
      &TComboBox::Properties(),
      {{L"DirList", [](TDriveComboBox& d, const ui::DescValue& v, ui::LoadContext& ctx) {
          ctx.Reference<TDirectoryListBox>(d, L"DirList", v, [&d](TDirectoryListBox* list) { d.SetDirList(list); });
        }}});
  return table;
}

void TDriveComboBox::Notification(ui::TComponent* dying) {
  if (dying == dirList_) dirList_ = nullptr;
}

void TDriveComboBox::ShowDrive(wchar_t letter) {
  // Kept in lower case, as BuildEntries makes its letters, and kept even when no row matches, so
  // that InitHandle can select it once the rows exist.
  drive_ = static_cast<wchar_t>(std::towlower(letter));
  int index = -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].letter == drive_) index = static_cast<int>(i);
  // Without a row for the drive this is -1, and nothing is selected.
  SetItemIndex(index);
}

void TDriveComboBox::SetDrive(wchar_t letter) {
  if (std::towlower(letter) == drive_) return;
  // Sets drive_ first, so the same letter coming in again stops at the test above.
  ShowDrive(letter);
  if (dirList_) dirList_->SetDrive(drive_);
}

void TDriveComboBox::BuildEntries() {
  entries_.clear();
  const DWORD mask = Fs().LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is a:, bit 1 b: and so on; a mask of 12 has bits 2 and 3 set and gives c: and d:.
    if (!(mask & (1u << i))) continue;
    const wchar_t letter = static_cast<wchar_t>(L'a' + i);
    const std::wstring name(1, letter);
    const std::wstring root = name + L":\\";
    // Called just for the kinds that show a label, so a removable drive is listed without its
    // medium being read.
    auto label = [&root] {
      NoCriticalErrorPrompts quiet;
      std::wstring text;
      Fs().VolumeLabel(root, text);
      return ui::Format(msg::VolumeLabel, {text});
    };
    switch (Fs().DriveType(root)) {
      case DRIVE_REMOVABLE:
        entries_.push_back({letter, name + L":", GlyphKind::Floppy});
        break;
      case DRIVE_FIXED:
        entries_.push_back({letter, ui::Format(msg::DriveEntry, {name, label()}), GlyphKind::HardDisk});
        break;
      case DRIVE_REMOTE: {
        std::wstring remote;
        // A network drive whose remote name cannot be had shows its volume label instead.
        if (!Fs().RemoteName(letter, remote)) remote = label();
        entries_.push_back({letter, ui::Format(msg::DriveEntry, {name, remote}), GlyphKind::Network});
        break;
      }
      case DRIVE_CDROM:
        entries_.push_back({letter, ui::Format(msg::DriveEntry, {name, label()}), GlyphKind::Optical});
        break;
      case DRIVE_RAMDISK:
        entries_.push_back({letter, ui::Format(msg::DriveEntry, {name, label()}), GlyphKind::Ram});
        break;
      // Other kinds get no row, so a row's number says nothing about its letter; look it up in
      // entries_.
      default:
        break;
    }
  }
  for (auto& e : entries_) e.text = ui::LowerCase(std::move(e.text));
}

void TDriveComboBox::InitHandle() {
  BuildEntries();
  {
    ui::WindowDC dc(Handle());
    ui::SelectObjectScope font(dc.Get(), FontHandle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.Get(), &tm);
    itemHeight_ = std::max<int>(tm.tmHeight, ui::ScreenScale().Apply(11));
  }
  std::vector<std::wstring> texts;
  for (auto& e : entries_) texts.push_back(e.text);
  SetItems(std::move(texts));
  // After SetItems, since the row it selects is counted among those items.
  ShowDrive(drive_);
  TComboBox::InitHandle();
}

void TDriveComboBox::CommandNotify(WORD code) {
  TComboBox::CommandNotify(code);
  if (code != CBN_SELCHANGE) return;
  const int index = ItemIndex();
  // The index is -1 with nothing selected. Choosing the drive already shown ends in SetDrive
  // without entering any folder.
  if (index >= 0 && index < static_cast<int>(entries_.size())) SetDrive(entries_[static_cast<size_t>(index)].letter);
}

bool TDriveComboBox::DrawItem(DRAWITEMSTRUCT& dis) {
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : ui::ColorToRGB(Color());
  ui::UniqueBrush brush(CreateSolidBrush(back));
  FillRect(dis.hDC, &dis.rcItem, brush.Get());
  // Also false for item -1, drawn when no drive is selected; the background and focus are still
  // painted.
  if (dis.itemID < entries_.size()) {
    const TDriveEntry& e = entries_[dis.itemID];
    ui::SelectObjectScope font(dis.hDC, FontHandle());
    SetBkMode(dis.hDC, TRANSPARENT);
    SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ui::ColorToRGB(Font().Color));
    const SIZE size = GlyphSize(e.glyph);
    const int x = dis.rcItem.left + 2;
    DrawGlyph(dis.hDC, e.glyph, x, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - size.cy) / 2);
    RECT text = dis.rcItem;
    text.left = x + size.cx + 6;
    // DT_NOPREFIX shows an "&" in a label or network name as it is, instead of underlining the
    // next letter.
    DrawTextW(dis.hDC, e.text.c_str(), static_cast<int>(e.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  }
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
  return true;
}

}  // namespace view
