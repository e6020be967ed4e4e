// The Edit menu's file commands on the picture shown: delete it, to the
// Recycle Bin or for good, and rename it. The file list, the picture shown
// and the read-ahead follow what happened to the file on disk; a failure
// changes none of them and says what the system said.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/app_messages.h"
#include "app/unit1.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/rename_dialog.h"
#include "view/image.h"

ui::TRenameDialog* RenameDialog = nullptr;

namespace {

// What would stop a delete or a rename, in the system's words, before
// anything is asked or done: a file gone, or held open by a program that
// lets no one else delete or rename it.
void RaiseIfUntouchable(const std::wstring& path) {
  const ui::UniqueFile file(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) ui::RaiseLastOSError();
}

// The shell answers in codes older than the system's for some failures;
// those a delete of one file can meet become the system's, whose texts
// say the same. Any other of them has no text of the system's.
unsigned long SystemCodeOf(int shellCode) {
  switch (shellCode) {
    case 0x78: return ERROR_ACCESS_DENIED;         // DE_ACCESSDENIEDSRC
    case 0x7C: return ERROR_FILE_NOT_FOUND;        // DE_INVALIDFILES
    case 0x79:                                     // DE_PATHTOODEEP
    case 0x81: return ERROR_FILENAME_EXCED_RANGE;  // DE_FILENAMETOOLONG
    case 0x86:                                     // DE_SRC_IS_CDROM
    case 0x87:                                     // DE_SRC_IS_DVD
    case 0x88: return ERROR_WRITE_PROTECT;         // DE_SRC_IS_CDRECORD
    default: break;
  }
  const bool shellOwn = (shellCode >= 0x71 && shellCode <= 0x88) || shellCode == 0xB7 || shellCode == 0x402 ||
                        shellCode >= 0x10000;
  return shellOwn ? 0 : static_cast<unsigned long>(shellCode);
}

// To the Recycle Bin after the system's own question; false when the
// user says no.
bool Recycle(HWND owner, const std::wstring& path) {
  std::wstring from = path;
  from.push_back(L'\0');  // a list of names, ended by an empty one
  SHFILEOPSTRUCTW op{};
  op.hwnd = owner;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOERRORUI;
  const int result = SHFileOperationW(&op);
  constexpr int kCancelled = 0x75;  // DE_OPCANCELLED
  if (result == kCancelled) return false;
  if (result != 0) ui::RaiseOSError(SystemCodeOf(result));
  return !op.fAnyOperationsAborted;
}

bool AskDeleteForGood(HWND owner, const std::wstring& path) {
  const std::wstring text = ui::Format(app::msg::DeleteForGood, {ui::NamePart(path)});
  // No is the default: nothing brings the file back.
  return MessageBoxW(owner, text.c_str(), ui::Application->Title().c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// A name for one file in its folder, as typed: no folder in it, none of
// the characters Windows refuses in a name (the system would take ":" for
// a stream and "\" for a folder), no device, not only dots and blanks.
void RaiseIfNoFileName(const std::wstring& name) {
  bool bad = name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos;
  for (wchar_t c : name) bad = bad || c < L' ';
  if (name.find_first_not_of(L". ") == std::wstring::npos || ui::NamesADevice(name)) bad = true;
  if (bad) ui::RaiseOSError(ERROR_INVALID_NAME);
}

// The name as the folder has it now, letter case included.
std::wstring NameOnDisk(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const ui::UniqueFind find(FindFirstFileW(path.c_str(), &found));
  return find ? std::wstring(found.cFileName) : ui::NamePart(path);
}

void MoveOrRaise(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileW(from.c_str(), to.c_str())) ui::RaiseLastOSError();
}

// Some file systems take a new name that differs only in letter case for
// the name itself and change nothing (Wine's, whose Unix names are matched
// without case): then through a name of its own first, and back to the
// old name if the second step fails.
void ChangeCase(const std::wstring& from, const std::wstring& to) {
  std::wstring step;
  for (int i = 0;; ++i) {
    step = from + L".tavik-" + std::to_wstring(i);
    if (GetFileAttributesW(step.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  MoveOrRaise(from, step);
  if (MoveFileW(step.c_str(), to.c_str())) return;
  const DWORD error = GetLastError();
  MoveFileW(step.c_str(), from.c_str());
  ui::RaiseOSError(error);
}

// Renames the file in its folder; the new name as the folder has it.
std::wstring RenameFile(const std::wstring& path, const std::wstring& name) {
  RaiseIfNoFileName(name);
  const std::wstring target = ui::SiblingPath(path, name);
  MoveOrRaise(path, target);
  const std::wstring now = NameOnDisk(target);
  if (ui::SamePath(path, target) && now != name) {
    ChangeCase(path, target);
    return NameOnDisk(target);
  }
  return now;
}

}  // namespace

void TForm1::EnableFileCommands() {
  const bool shown = Image1->Picture()->Graphic() != nullptr && !shownPath_.empty();
  Delete1->SetEnabled(shown);
  Rename1->SetEnabled(shown);
}

bool TForm1::FileCommandKey(unsigned vk, bool shift, bool ctrl) {
  if (vk != VK_DELETE || !shift || ctrl || !Delete1->Enabled()) return false;
  Delete1->Click();
  return true;
}

void TForm1::Delete1Click(ui::TObject*) {
  // Shift, as in Explorer, deletes for good, from the keys or the menu.
  DeleteShown(GetKeyState(VK_SHIFT) < 0);
}

void TForm1::DeleteShown(bool forGood) {
  const std::wstring path = shownPath_;
  if (path.empty() || !Image1->Picture()->Graphic()) return;
  RaiseIfUntouchable(path);
  if (forGood) {
    if (!AskDeleteForGood(Handle(), path)) return;
    if (!DeleteFileW(path.c_str())) ui::RaiseLastOSError();
  } else if (!Recycle(Handle(), path)) {
    return;
  }
  FileGone(path);
}

void TForm1::Rename1Click(ui::TObject*) {
  const std::wstring path = shownPath_;
  if (path.empty() || !Image1->Picture()->Graphic()) return;
  std::wstring name = ui::NamePart(path);
  if (!RenameDialog->Execute(name) || name == ui::NamePart(path)) return;
  RaiseIfUntouchable(path);
  FileRenamed(path, RenameFile(path, name));
}

void TForm1::ShowNothing() {
  // As for a file that is no picture: an empty viewer, the boxes greyed.
  Image1->Picture()->SetGraphic(nullptr);
  shownPath_.clear();
  shownGraphic_ = nullptr;
  shownStamp_ = {};
  shownIndex_ = -1;
  SetJPEGOptions(this);
  animator_->Restart();
  if (pageCaption_) SetCaption(captionBeforePages_);
  pageCaption_ = false;
  EditCommandsFollowPicture();
}

void TForm1::FileGone(const std::wstring& path) {
  // Deleted or moved away, the file leaves the list and the entry after it
  // shows (the one before when it was the last).
  // The read-ahead holds nothing of the picture shown but what a step
  // away from it would keep: emptied first, the viewer keeps nothing of
  // the file, and a next picture that fails to load leaves none of a file gone.
  ShowNothing();
  const int index = FileListBox1->IndexOfPath(path);
  if (index < 0) return;
  FileListBox1->RemoveEntry(index);
  const int count = FileListBox1->Count();
  if (count == 0) return;
  // The next entry, now in its place; the one before when it was the last.
  const int next = index < count ? index : count - 1;
  FileListBox1->SetItemIndex(next);
  shownIndex_ = next;
  LoadPicture(FileListBox1->SelectedFilePath());
}

void TForm1::FileRenamed(const std::wstring& path, const std::wstring& newName) {
  // Kept when left, the picture is kept under the name it has now.
  shownPath_ = ui::SiblingPath(path, newName);
  const int index = FileListBox1->IndexOfPath(path);
  if (index < 0) return;
  FileListBox1->RenameEntry(index, newName);
  FileListBox1->SetItemIndex(index);
}
