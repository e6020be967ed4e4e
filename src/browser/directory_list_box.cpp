/*
 * Lists the current folder's ancestors, the folder itself and its subfolders, and moves the
 * process's current folder when an entry is opened. Requests pass from SetDirectory or SetDrive to
 * ChangeTo, which enters the folder, reads its subfolders, rebuilds the entries and hands the
 * folder to the linked file list. BuildEntries keeps entries_ and the texts given to SetShown in
 * the same order, so one index serves both. For a new window the subfolders wait for a timer, or
 * for an earlier message that needs them; subfoldersDue_ tells whether they are still to come.
 */
#include "browser/directory_list_box.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "browser/file_system.h"
#include "browser/glyphs.h"
#include "browser/link.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/paths.h"

namespace browser {

namespace {
constexpr UINT kReportStartFailure = WM_APP + 1;
constexpr UINT_PTR kSubfolderTimer = 0x7457;
}  // namespace

TDirectoryListBox::TDirectoryListBox() : directory_(Fs().CurrentDir()) {}

TDirectoryListBox::~TDirectoryListBox() { Relink<TFileListBox>(this, fileList_, nullptr); }

void TDirectoryListBox::SetFileList(TFileListBox* list) { Relink(this, fileList_, list); }

// A function-local static: the table is built at the first call, shared by all instances, and
// chained to the base class's table.
const ui::PropertyTable& TDirectoryListBox::Properties() const {
  static const ui::PropertyTableOf<TDirectoryListBox> table(
      &TBrowserListBox::Properties(),
      {{L"FileList", [](TDirectoryListBox& d, const ui::DescValue& v, ui::LoadContext& ctx) {
          ctx.Reference<TFileListBox>(d, L"FileList", v, [&d](TFileListBox* list) { d.SetFileList(list); });
        }}});
  return table;
}

// Without this ChangeTo would call a file list that is gone. driveCombo_ needs no case here: the
// drive box clears it in its own destructor, through SetDirList(nullptr).
void TDirectoryListBox::Notification(ui::TComponent* dying) {
  if (dying == fileList_) fileList_ = nullptr;
}

wchar_t TDirectoryListBox::Drive() const { return ui::DriveLetter(directory_); }

void TDirectoryListBox::SetDrive(wchar_t letter) {
  // A bare "d:" names the drive's current folder, whereas "d:\" would name its root.
  const wchar_t bare[3] = {static_cast<wchar_t>(std::towlower(letter)), L':', L'\0'};
  ChangeTo(bare);
}

void TDirectoryListBox::SetDirectory(const std::wstring& path) {
  if (path.empty()) return;
  // Opening the folder already shown does nothing, so the list is not read again. The rule for
  // letter case is that of the volume last built: unless it is case-sensitive, C:\Temp and c:\temp
  // are one folder.
  if (caseSensitive_ ? path == directory_ : ui::EqualNoCase(path, directory_)) return;
  const wchar_t letter = ui::DriveLetter(path);
  // ShowDrive rather than SetDrive, which would call back into this list and go to the drive's own
  // current folder instead of to path.
  if (letter && letter != Drive() && driveCombo_) driveCombo_->ShowDrive(letter);
  ChangeTo(path);
}

void TDirectoryListBox::ChangeTo(const std::wstring& path) {
  const std::wstring before = Fs().CurrentDir();
  ChangeDirOrRaise(path);
  // Read back because path may be short or relative: after "d:" this is the full path of the
  // folder entered.
  const std::wstring now = Fs().CurrentDir();
  std::vector<std::wstring> subfolders;
  try {
    subfolders = Subfolders(now);
  } catch (...) {
    // Let in but refused the listing: the lists stay where they were, and
    // so does the process's current folder.
    Fs().SetCurrentDir(before);
    throw;
  }
  directory_ = now;
  // Listed here, the start folder's subfolders are not wanted any more.
  if (subfoldersDue_ && HandleAllocated()) KillTimer(Handle(), kSubfolderTimer);
  // Cleared before BuildEntries, whose LB_ messages would otherwise make WndProc list the
  // subfolders a second time.
  subfoldersDue_ = false;
  BuildEntries(std::move(subfolders));
  if (fileList_) fileList_->SetDirectory(directory_);
}

std::vector<std::wstring> TDirectoryListBox::Subfolders(const std::wstring& folder) {
  std::vector<std::wstring> subfolders;
  FindOrRaise(folder, L"*.*", [&subfolders](const WIN32_FIND_DATAW& fd) {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return;
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") return;
    subfolders.push_back(name);
  });
  ui::SortNoCase(subfolders);
  return subfolders;
}

void TDirectoryListBox::BuildEntries(std::vector<std::wstring> subfolders) {
  const std::wstring drive = ui::DrivePart(directory_);
  const bool server = ui::IsServerPath(directory_);
  const DWORD flags = Fs().VolumeFlags(drive + L"\\");
  // Names on a volume that does not keep case are shown in lower case; entries_ holds them as the
  // system gave them, and EntryPath builds on those.
  keepsCase_ = (flags & (FILE_CASE_PRESERVED_NAMES | FILE_CASE_SENSITIVE_SEARCH)) != 0;
  caseSensitive_ = (flags & FILE_CASE_SENSITIVE_SEARCH) != 0;

  entries_.clear();
  std::wstring rest = directory_;
  if (server) {
    entries_.push_back({drive + L"\\", TDirEntryKind::Ancestor});
    // The min keeps substr from throwing when the path is the bare share with no "\" after it.
    // With \\srv\pub as the drive part, \\srv\pub\docs\a leaves "docs\a" to be split.
    rest = directory_.substr(std::min(directory_.size(), drive.size() + 1));
  }
  if (server && rest.empty()) {
    entries_.back().kind = TDirEntryKind::Current;
  } else if (!server && !rest.empty() && rest.back() == L'\\') {
    // A drive's root, such as c:\, ends in "\"; splitting it would add an empty piece as the
    // current folder.
    entries_.push_back({rest, TDirEntryKind::Current});
  } else {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t end; (end = rest.find(L'\\', start)) != std::wstring::npos; start = end + 1)
      pieces.push_back(rest.substr(start, end - start));
    pieces.push_back(rest.substr(start));
    if (!server) pieces.front() += L'\\';
    for (size_t i = 0; i < pieces.size(); ++i)
      entries_.push_back({pieces[i], i + 1 < pieces.size() ? TDirEntryKind::Ancestor : TDirEntryKind::Current});
  }
  const int current = static_cast<int>(entries_.size()) - 1;

  for (auto& name : subfolders) entries_.push_back({std::move(name), TDirEntryKind::Subfolder});

  std::vector<std::wstring> texts;
  texts.reserve(entries_.size());
  for (auto& e : entries_) texts.push_back(keepsCase_ ? e.name : ui::LowerCase(e.name));
  SetShown(std::move(texts));
  SetItemIndex(current);
}

// Entry 0 is the root in both the drive and the server form. An index out of range, such as the -1
// of no selection, gives an empty path, which SetDirectory ignores.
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
  // For entry 1 of c:\a\b\c, after is "\a\b\c": the first find gives 0, the second 2, and the
  // first two characters make c:\a.
  for (int n = 0; n <= i && pos != std::wstring::npos; ++n) pos = after.find(L'\\', n == 0 ? 0 : pos + 1);
  return drive + after.substr(0, pos);
}

void TDirectoryListBox::OpenSelected() { SetDirectory(EntryPath(ItemIndex())); }

void TDirectoryListBox::ChooseItemHeight() { itemHeight_ = std::max(TextHeight(), Scaling().Apply(16)); }

void TDirectoryListBox::InitHandle() {
  TBrowserListBox::InitHandle();
  // The folder and its ancestors now, the subfolders when nothing else
  // waits, paints included: a timer comes last.
  BuildEntries({});
  // Set after BuildEntries, because the LB_SETCURSEL it sends counts as a message that needs every
  // entry and would start the listing at once.
  subfoldersDue_ = true;
  SetTimer(Handle(), kSubfolderTimer, 0, nullptr);
}

void TDirectoryListBox::ListStartSubfolders() {
  if (!subfoldersDue_) return;
  subfoldersDue_ = false;
  // A window timer repeats until it is killed, and the listing may have been asked for by a key or
  // click before it fired.
  KillTimer(Handle(), kSubfolderTimer);
  std::vector<std::wstring> subfolders;
  try {
    subfolders = Subfolders(directory_);
  } catch (const ui::EInOutError&) {
    // Raised here it could land in the middle of whatever asked for the
    // entries: it waits for the loop.
    startFailure_ = std::current_exception();
    PostMessageW(Handle(), kReportStartFailure, 0, 0);
    return;
  }
  BuildEntries(std::move(subfolders));
}

void TDirectoryListBox::CommandNotify(WORD code) {
  if (code == LBN_DBLCLK) OpenSelected();
}

LRESULT TDirectoryListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The exchange empties startFailure_ before the throw, so one failure is raised once.
  if (msg == kReportStartFailure && startFailure_) std::rethrow_exception(std::exchange(startFailure_, nullptr));
  if (msg == WM_TIMER && wp == kSubfolderTimer) {
    ListStartSubfolders();
    return 0;
  }
  // A key or a click finds the subfolders in place.
  if (subfoldersDue_ && NeedsEveryEntry(msg)) ListStartSubfolders();
  // The WM_CHAR that follows Enter is dropped by KeyChar, as it is below the space character.
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    OpenSelected();
    return 0;
  }
  return TBrowserListBox::WndProc(msg, wp, lp);
}

int TDirectoryListBox::GlyphLeft(int i) const {
  if (entries_[static_cast<size_t>(i)].kind != TDirEntryKind::Subfolder) return 2 + 4 * i;
  // Subfolders share one indent, taken from the folder's depth. At c:\a\b the current folder,
  // entry 2, starts at 2 + 4 * 2 = 10 and its subfolders at 6 + 4 * 2 = 14.
  return 6 + 4 * static_cast<int>(std::count(directory_.begin(), directory_.end(), L'\\'));
}

bool TDirectoryListBox::DrawItem(DRAWITEMSTRUCT& dis) {
  ui::SelectObjectScope font(dis.hDC, FontHandle());
  PaintEntryBackground(dis);
  // An empty list is drawn with itemID -1, which as an unsigned number fails both tests. Both
  // sizes are checked because BuildEntries changes entries_ before the texts.
  if (dis.itemID < static_cast<UINT>(Count()) && dis.itemID < entries_.size()) {
    const int i = static_cast<int>(dis.itemID);
    const TDirEntryKind kind = entries_[dis.itemID].kind;
    const GlyphKind glyph = kind == TDirEntryKind::Subfolder ? GlyphKind::ClosedFolder
                            : kind == TDirEntryKind::Current ? GlyphKind::CurrentFolder
                                                             : GlyphKind::OpenFolder;
    const ui::TScreenScale scale = Scaling();
    const SIZE size = GlyphSize(glyph, scale);
    const int x = dis.rcItem.left + GlyphLeft(i);
    DrawGlyph(dis.hDC, glyph, x, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - size.cy) / 2, scale);
    const std::wstring& text = Item(i);
    ExtTextOutW(dis.hDC, x + size.cx + 4, dis.rcItem.top, ETO_CLIPPED, &dis.rcItem, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
  }
  PaintFocus(dis);
  return true;
}

}  // namespace browser
