/*
 * Fills a combo box with the machine's drives and moves the linked folder list when the user picks
 * one. Labels that may be slow to read, those of optical drives and of network drives without a
 * known share name, come from detached threads. These leave them in a mutex-guarded mailbox and
 * post a message, upon which the window's own thread copies them into entries_. A choice goes from
 * CommandNotify through SetDrive to the list; the list answers through ShowDrive, which moves the
 * selection and goes no further, so the two do not call each other in circles.
 */
#include "browser/drive_combo_box.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <memory>
#include <utility>

#include "browser/browser_messages.h"
#include "browser/directory_list_box.h"
#include "browser/file_system.h"
#include "browser/link.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/threads.h"

namespace browser {

namespace {

constexpr UINT kLabelsArrived = WM_APP + 1;

// Critical-error prompts off for a scope on this thread, so a drive without
// a medium answers at once instead of asking the user.
class NoCriticalErrorPrompts {
 public:
  // The mode belongs to the calling thread, so a label thread needs its own instance; the previous
  // mode is kept for the destructor.
  NoCriticalErrorPrompts() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_); }
  NoCriticalErrorPrompts(const NoCriticalErrorPrompts&) = delete;
  NoCriticalErrorPrompts& operator=(const NoCriticalErrorPrompts&) = delete;
  ~NoCriticalErrorPrompts() { SetThreadErrorMode(old_, nullptr); }

 private:
  DWORD old_ = 0;
};

std::wstring RootOf(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

// The volume label, empty when it cannot be read.
std::wstring ReadLabel(FileSystem& fs, wchar_t letter) {
  NoCriticalErrorPrompts quiet;
  std::wstring label;
  // Whatever a failed call left in label is dropped, so failure and a volume without a label look
  // the same.
  if (!fs.VolumeLabel(RootOf(letter), label)) label.clear();
  return label;
}

std::wstring EntryText(wchar_t letter, const std::wstring& detail) {
  return ui::LowerCase(ui::Format(msg::DriveEntry, {std::wstring(1, letter), detail}));
}

// Label SYSTEM on drive c becomes "[SYSTEM]", then "c: [SYSTEM]", and is shown as "c: [system]".
// An empty label gives "c: []".
std::wstring LabelText(wchar_t letter, const std::wstring& label) {
  return EntryText(letter, ui::Format(msg::VolumeLabel, {label}));
}

}  // namespace

// Where the label threads of one build of the entries leave what they
// read. The box closes it when its window goes; a thread that finishes
// after that drops its label, and the box of that build never hears of it.
struct TDriveLabelMailbox {
  std::mutex mutex;
  // Null means closed. Read and written under the mutex once the threads run.
  HWND window = nullptr;
  std::vector<std::pair<wchar_t, std::wstring>> labels;
};

TDriveComboBox::TDriveComboBox() : drive_(ui::DriveLetter(Fs().CurrentDir())) { ownerDraw_ = true; }

TDriveComboBox::~TDriveComboBox() {
  // Needed besides the WM_DESTROY case: a window destroyed later, by a base destructor, would no
  // longer reach this class's WndProc.
  CloseMailbox();
  SetDirList(nullptr);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  // The old list's back pointer is cleared only while it names this box, since another box may
  // have taken that list over.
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

// drive_ is kept even if no entry has the letter; the index stays -1 then, which selects nothing.
// InitHandle relies on this to select the drive once the entries exist.
void TDriveComboBox::ShowDrive(wchar_t letter) {
  drive_ = static_cast<wchar_t>(std::towlower(letter));
  int index = -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].letter == drive_) index = static_cast<int>(i);
  SetItemIndex(index);
}

void TDriveComboBox::SetDrive(wchar_t letter) {
  // Picking the drive already shown leaves the folder list where it is instead of moving it to the
  // drive's current folder.
  if (std::towlower(letter) == drive_) return;
  ShowDrive(letter);
  if (dirList_) dirList_->SetDrive(drive_);
}

void TDriveComboBox::BuildEntries() {
  entries_.clear();
  std::vector<wchar_t> aside;
  FileSystem& fs = Fs();
  const DWORD mask = fs.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for a, bit 1 for b and so on: a mask of 0x0C gives c and d.
    if (!(mask & (1u << i))) continue;
    const wchar_t letter = static_cast<wchar_t>(L'a' + i);
    switch (fs.DriveType(RootOf(letter))) {
      case DRIVE_REMOVABLE:
        entries_.push_back({letter, std::wstring(1, letter) + L":", GlyphKind::Floppy});
        break;
      case DRIVE_FIXED:
        entries_.push_back({letter, LabelText(letter, ReadLabel(fs, letter)), GlyphKind::HardDisk});
        break;
      case DRIVE_REMOTE: {
        std::wstring remote;
        if (fs.RemoteName(letter, remote)) {
          entries_.push_back({letter, EntryText(letter, remote), GlyphKind::Network});
        } else {
          // A placeholder with empty brackets, which TakeLabels replaces if the label arrives.
          entries_.push_back({letter, LabelText(letter, L""), GlyphKind::Network});
          aside.push_back(letter);
        }
        break;
      }
      case DRIVE_CDROM:
        entries_.push_back({letter, LabelText(letter, L""), GlyphKind::Optical});
        aside.push_back(letter);
        break;
      case DRIVE_RAMDISK:
        entries_.push_back({letter, LabelText(letter, ReadLabel(fs, letter)), GlyphKind::Ram});
        break;
      // Drives of unknown type or without a root get no entry, so an index into entries_ is not a
      // drive number.
      default:
        break;
    }
  }
  ReadLabelsAside(fs, aside);
}

void TDriveComboBox::ReadLabelsAside(FileSystem& fs, const std::vector<wchar_t>& letters) {
  // Done even when there is nothing to read, so that threads of an earlier build cannot deliver
  // into the new entries.
  CloseMailbox();
  if (letters.empty()) return;
  mailbox_ = std::make_shared<TDriveLabelMailbox>();
  mailbox_->window = Handle();
  for (wchar_t letter : letters) {
    // Nothing waits for the thread: one stuck in the network's time-out
    // ends with the process, and meanwhile holds only the mailbox. Without
    // a thread to spare, the drive keeps the text of one without a label.
    ui::StartDetached(
        [mailbox = mailbox_, from = &fs, letter] {
          // Read before locking: a slow drive would otherwise hold the mutex and block
          // CloseMailbox on the window's thread.
          std::wstring label = ReadLabel(*from, letter);
          std::lock_guard<std::mutex> lock(mailbox->mutex);
          if (!mailbox->window) return;
          mailbox->labels.emplace_back(letter, std::move(label));
          // Posted under the lock, so the window cannot be closed off between the test and the
          // post. Sending instead could deadlock: this thread would wait for the window's thread
          // while that waits for the mutex in TakeLabels.
          PostMessageW(mailbox->window, kLabelsArrived, 0, 0);
        },
        THREAD_PRIORITY_NORMAL);
  }
}

void TDriveComboBox::CloseMailbox() {
  if (!mailbox_) return;
  {
    std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->window = nullptr;
  }
  // After the lock's scope has ended, because this may be the last reference and would destroy a
  // mutex still held. Threads still running keep the mailbox alive through their own references.
  mailbox_.reset();
}

void TDriveComboBox::TakeLabels() {
  if (!mailbox_) return;
  std::vector<std::pair<wchar_t, std::wstring>> arrived;
  {
    std::lock_guard<std::mutex> lock(mailbox_->mutex);
    // Takes all that has arrived and frees the mutex before the control is updated. If two labels
    // came in before the first message was handled, the second message finds nothing.
    arrived.swap(mailbox_->labels);
  }
  for (const auto& [letter, label] : arrived)
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].letter == letter) {
        entries_[i].text = LabelText(letter, label);
        SetItem(static_cast<int>(i), entries_[i].text);
      }
}

LRESULT TDriveComboBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kLabelsArrived) {
    TakeLabels();
    return 0;
  }
  if (msg == WM_DESTROY) CloseMailbox();
  return TComboBox::WndProc(msg, wp, lp);
}

void TDriveComboBox::ChooseItemHeight() {
  ui::WindowDC dc(Handle());
  ui::SelectObjectScope font(dc.Get(), FontHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  itemHeight_ = std::max<int>(tm.tmHeight, Scaling().Apply(11));
}

void TDriveComboBox::InitHandle() {
  BuildEntries();
  std::vector<std::wstring> texts;
  for (auto& e : entries_) texts.push_back(e.text);
  SetItems(std::move(texts));
  // After SetItems, as the index ShowDrive finds refers to the new entries.
  ShowDrive(drive_);
  TComboBox::InitHandle();
}

void TDriveComboBox::CommandNotify(WORD code) {
  TComboBox::CommandNotify(code);
  // Selecting from code does not send CBN_SELCHANGE, so ShowDrive does not lead back here.
  if (code != CBN_SELCHANGE) return;
  const int index = ItemIndex();
  if (index >= 0 && index < static_cast<int>(entries_.size())) SetDrive(entries_[static_cast<size_t>(index)].letter);
}

bool TDriveComboBox::DrawItem(DRAWITEMSTRUCT& dis) {
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : ui::ColorToRGB(Color());
  ui::UniqueBrush brush(CreateSolidBrush(back));
  FillRect(dis.hDC, &dis.rcItem, brush.Get());
  if (dis.itemID < entries_.size()) {
    const TDriveEntry& e = entries_[dis.itemID];
    ui::SelectObjectScope font(dis.hDC, FontHandle());
    SetBkMode(dis.hDC, TRANSPARENT);
    SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ui::ColorToRGB(Font().Color));
    const ui::TScreenScale scale = Scaling();
    const SIZE size = GlyphSize(e.glyph, scale);
    const int x = dis.rcItem.left + 2;
    DrawGlyph(dis.hDC, e.glyph, x, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - size.cy) / 2, scale);
    RECT text = dis.rcItem;
    text.left = x + size.cx + 6;
    // DT_NOPREFIX shows an "&" in a label or share name as it is, not as an underline; DT_VCENTER
    // works only together with DT_SINGLELINE.
    DrawTextW(dis.hDC, e.text.c_str(), static_cast<int>(e.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  }
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
  return true;
}

}  // namespace browser
