#include "browser/drive_combo_box.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "browser/browser_messages.h"
#include "browser/directory_list_box.h"
#include "browser/file_system.h"
#include "browser/link.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/paths.h"

namespace browser {

namespace {

// Critical-error prompts off for a scope, so a drive without a medium
// answers at once instead of asking the user.
class NoCriticalErrorPrompts {
 public:
  NoCriticalErrorPrompts() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  NoCriticalErrorPrompts(const NoCriticalErrorPrompts&) = delete;
  NoCriticalErrorPrompts& operator=(const NoCriticalErrorPrompts&) = delete;
  ~NoCriticalErrorPrompts() { SetErrorMode(old_); }

 private:
  UINT old_;
};

}  // namespace

TDriveComboBox::TDriveComboBox() : drive_(ui::DriveLetter(Fs().CurrentDir())) { ownerDraw_ = true; }

TDriveComboBox::~TDriveComboBox() { SetDirList(nullptr); }

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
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
  drive_ = static_cast<wchar_t>(std::towlower(letter));
  int index = -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].letter == drive_) index = static_cast<int>(i);
  SetItemIndex(index);
}

void TDriveComboBox::SetDrive(wchar_t letter) {
  if (std::towlower(letter) == drive_) return;
  ShowDrive(letter);
  if (dirList_) dirList_->SetDrive(drive_);
}

void TDriveComboBox::BuildEntries() {
  entries_.clear();
  const DWORD mask = Fs().LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const wchar_t letter = static_cast<wchar_t>(L'a' + i);
    const std::wstring name(1, letter);
    const std::wstring root = name + L":\\";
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
      default:
        break;
    }
  }
  for (auto& e : entries_) e.text = ui::LowerCase(std::move(e.text));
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
  ShowDrive(drive_);
  TComboBox::InitHandle();
}

void TDriveComboBox::CommandNotify(WORD code) {
  TComboBox::CommandNotify(code);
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
    DrawTextW(dis.hDC, e.text.c_str(), static_cast<int>(e.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  }
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
  return true;
}

}  // namespace browser
