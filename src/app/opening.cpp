// Opening what Windows hands the program: a path on the command line, files
// dropped from Explorer, and the browser following a file opened elsewhere.
#include <windows.h>
#include <shellapi.h>

#include "app/unit1.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "view/format_table.h"

namespace {

constexpr UINT kOpenAtStart = WM_APP + 1;

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// DragFinish releases what the drop handed over, however the handler ends.
class DropScope {
 public:
  explicit DropScope(HDROP drop) : drop_(drop) {}
  DropScope(const DropScope&) = delete;
  DropScope& operator=(const DropScope&) = delete;
  ~DropScope() { DragFinish(drop_); }

 private:
  HDROP drop_;
};

}  // namespace

void TForm1::OpenPath(const std::wstring& path) {
  const std::wstring full = ui::FullPath(path);
  // "CON" or "x\NUL.jpg" would otherwise be taken for a file without a
  // known extension, and its folder "\\." browsed to: the box a missing
  // file gives, and nothing opened.
  if (ui::NamesADevice(path) || ui::NamesADevice(full)) ui::RaiseCannotOpen(path, ERROR_INVALID_NAME);
  if (IsFolder(full)) {
    DirectoryListBox1->SetDirectory(full);
    // Its pictures are what was asked for: Down walks them.
    if (FileListBox1->CanFocus()) FileListBox1->SetFocus();
    return;
  }
  RaiseIfUnshowable(full);
  LoadPicture(full);
  BrowseTo(full);
}

void TForm1::RaiseIfUnshowable(const std::wstring& path) {
  if (view::FindClassByExtension(ui::PathExtension(path))) return;
  // A missing file says so first, as it does for a kind that is shown.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) ui::RaiseCannotOpen(path, GetLastError());
  view::RaiseIfNoKind(path);
}

void TForm1::BrowseTo(const std::wstring& file) {
  const std::wstring full = ui::FullPath(file);
  const size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  std::wstring folder = full.substr(0, slash);
  // A drive root keeps its "\": "C:" alone is that drive's current folder.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  DirectoryListBox1->SetDirectory(folder);
  if (FileListBox1->SelectName(full.substr(slash + 1)) && FileListBox1->CanFocus()) FileListBox1->SetFocus();
}

void TForm1::OpenAtStart(const std::wstring& path) {
  startPath_ = path;
  // Posted, it comes before the first paint, after which the file list
  // first lists: the current folder is not listed first.
  PostMessageW(Handle(), kOpenAtStart, 0, 0);
}

void TForm1::DropFiles(HDROP drop) {
  DropScope scope(drop);
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  if (length == 0) return;
  std::wstring path(length + 1, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
  SetForegroundWindow(Handle());
  OpenPath(path);
}

LRESULT TForm1::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kOpenAtStart: {
      const std::wstring path = std::move(startPath_);
      startPath_.clear();
      if (!path.empty()) OpenPath(path);
      return 0;
    }
    case WM_TIMER:
      if (wp == kReadAheadTimer) {
        ReadAheadIdle();
        return 0;
      }
      if (wp == kPassedOverTimer) {
        LoadPassedOver();
        return 0;
      }
      return TForm::WndProc(msg, wp, lp);
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_WINDOWPOSCHANGED: {
      // Minimised, restored, hidden or shown: the animation follows; on
      // another monitor, the colours may too.
      const LRESULT result = TForm::WndProc(msg, wp, lp);
      DisplayMaybeMoved(false);
      if (animator_) animator_->OwnerStateChanged();
      return result;
    }
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      // The display's colour profile may be another now.
      DisplayMaybeMoved(true);
      return TForm::WndProc(msg, wp, lp);
    default:
      return TForm::WndProc(msg, wp, lp);
  }
}
