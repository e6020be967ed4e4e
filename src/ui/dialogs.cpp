/*
 * Runs the system's file-open dialog and its folder picker, and moves each to a fixed spot on the
 * active window's monitor. Both Execute methods choose an owner window, give the system a hook or
 * an event sink that calls PlaceDialog while the dialog is being set up, and store the result only
 * after confirmation. The file dialog fills a buffer supplied by the caller; the folder picker is
 * a COM object, and Check turns failures of its essential calls into exceptions.
 */
#include "ui/dialogs.h"

#include <windows.h>
#include <commdlg.h>
#include <shobjidl.h>

#include <memory>
#include <vector>

#include "ui/application.h"
#include "ui/barrier.h"
#include "ui/exceptions.h"
#include "ui/handles.h"

namespace ui {

// Works on the whole monitor, taskbar included. A 600 by 420 dialog on a 1920 by 1080 monitor at
// the origin lands at x = 1320 / 2 = 660 and y = 660 / 3 = 220. Adding the monitor's own left and
// top keeps this right on secondary monitors, whose coordinates may be negative.
POINT CommonDialogPosition(HWND activeWindow, SIZE dialog) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(activeWindow, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& m = info.rcMonitor;
  return POINT{m.left + (m.right - m.left - dialog.cx) / 2, m.top + (m.bottom - m.top - dialog.cy) / 3};
}

const PropertyTable& TOpenDialog::Properties() const {
  using V = const DescValue&;
  static const PropertyTableOf<TOpenDialog> table(
      &TComponent::Properties(),
      {
          {L"Options",
           [](TOpenDialog& d, V v, LoadContext&) {
             d.Options = DescFlags(v, {{L"ofPathMustExist", ofPathMustExist}, {L"ofFileMustExist", ofFileMustExist}});
           }},
          {L"Filter", [](TOpenDialog& d, V v, LoadContext&) { d.Filter = DescString(v); }},
          {L"FilterIndex", [](TOpenDialog& d, V v, LoadContext&) { d.FilterIndex = static_cast<int>(DescInt(v)); }},
      });
  return table;
}

namespace {

// The longest path the dialog returns, without its terminating NUL: the
// longest Windows knows, for a program that declares itself long-path aware.
constexpr DWORD kMaxPath = 32767;

// Measures the outer window, frame included. Without an active window the dialog's own monitor is
// used.
void PlaceDialog(HWND dialog, HWND active) {
  RECT r;
  if (!GetWindowRect(dialog, &r)) return;
  const POINT at = CommonDialogPosition(active ? active : dialog, SIZE{r.right - r.left, r.bottom - r.top});
  SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The explorer dialog's hook runs in its child dialog; the real dialog is
// its parent.
UINT_PTR CALLBACK OpenHook(HWND child, UINT msg, WPARAM, LPARAM lp) noexcept {
  return Barrier(
      [&] {
        if (msg == WM_INITDIALOG) {
          // On WM_INITDIALOG lp is the OPENFILENAMEW that Execute filled. Later messages don't
          // carry it, so the window in lCustData is kept with the child until CDN_INITDONE, when
          // the dialog has finished arranging its controls and its size can be measured.
          SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<OPENFILENAMEW*>(lp)->lCustData);
          return UINT_PTR{0};
        }
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_INITDONE)
          PlaceDialog(GetParent(child), reinterpret_cast<HWND>(GetWindowLongPtrW(child, GWLP_USERDATA)));
        return UINT_PTR{0};
      },
      Report(UINT_PTR{0}));
}

}  // namespace

bool TOpenDialog::Execute() {
  // The filter's "|" separators become the NULs the system expects.
  std::wstring filter = Filter;
  for (auto& ch : filter)
    if (ch == L'|') ch = L'\0';
  // The list must end with an empty string: "Text|*.txt" becomes Text, NUL, *.txt, NUL, NUL.
  filter.append(2, L'\0');
  // The buffer carries the initial name in and the chosen path out. Cutting the name to kMaxPath
  // before growing the buffer by one more leaves room for a NUL even after the longest name.
  std::wstring file = FileName.substr(0, kMaxPath);
  file.resize(kMaxPath + 1, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  HWND active = GetActiveWindow();
  TForm* owner = Application ? Application->ActiveForm() : nullptr;
  ofn.hwndOwner = owner ? owner->Handle() : active;
  // Tests the member, because the local copy already holds two NULs and is never empty.
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kMaxPath + 1;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  ofn.lpfnHook = OpenHook;
  // The active window decides the monitor, even where the active form is the owner.
  ofn.lCustData = reinterpret_cast<LPARAM>(active ? active : ofn.hwndOwner);
  if (!GetOpenFileNameW(&ofn)) return false;
  // Assigning from c_str() stops at the first NUL and drops the unused rest of the buffer.
  FileName = file.c_str();
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

namespace {

// COM for the calling thread for a scope, balanced whatever it answered
// but a thread already in another apartment, which keeps its own.
class ComScope {
 public:
  // S_FALSE, for COM already initialised on this thread, also counts as success and needs its own
  // CoUninitialize.
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

void Check(HRESULT hr) {
  if (FAILED(hr)) RaiseOSError(static_cast<unsigned long>(hr));
}

// The picker tells of its first folder once its window is made and before
// it shows: it is placed then where the Open dialog opens. It lives on the
// stack of Execute, which outlives the dialog, so it counts no references.
class PlaceOnFirstFolder final : public IFileDialogEvents {
 public:
  explicit PlaceOnFirstFolder(HWND active) : active_(active) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IFileDialogEvents)) return E_NOINTERFACE;
    *out = static_cast<IFileDialogEvents*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    if (placed_) return S_OK;
    // Set before the attempt, so the dialog is placed at most once and later folder changes don't
    // pull it back from where the user moved it.
    placed_ = true;
    UniqueCom<IOleWindow> window;
    HWND wnd = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(window.Put()))) &&
        SUCCEEDED(window->GetWindow(&wnd)) && wnd)
      PlaceDialog(wnd, active_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override {
    return E_NOTIMPL;
  }

 private:
  HWND active_;
  bool placed_ = false;
};

}  // namespace

bool TFolderDialog::Execute() {
  // Declared first so that it is destroyed last, after the interface holders below.
  ComScope com;
  UniqueCom<IFileOpenDialog> dialog;
  Check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                         reinterpret_cast<void**>(dialog.Put())));
  FILEOPENDIALOGOPTIONS options = 0;
  Check(dialog->GetOptions(&options));
  // Adds to the dialog's default options. FOS_FORCEFILESYSTEM limits the choice to items with a
  // file system path, which SIGDN_FILESYSPATH needs below; FOS_NOCHANGEDIR leaves the process's
  // current directory alone.
  Check(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR));
  if (!Title.empty()) Check(dialog->SetTitle(Title.c_str()));
  // A folder gone since is not offered: the dialog starts where it would.
  UniqueCom<IShellItem> start;
  if (!Folder.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(Folder.c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(start.Put()))))
    dialog->SetFolder(start.Get());
  HWND active = GetActiveWindow();
  TForm* owner = Application ? Application->ActiveForm() : nullptr;
  HWND ownerWnd = owner ? owner->Handle() : active;
  PlaceOnFirstFolder placing(active ? active : ownerWnd);
  DWORD cookie = 0;
  // A failed Advise costs only the placement, so the dialog is shown anyway.
  const bool advised = SUCCEEDED(dialog->Advise(&placing, &cookie));
  const HRESULT shown = dialog->Show(ownerWnd);
  // Must come before the checks that can throw: placing is destroyed ahead of dialog, which must
  // not keep a pointer to it.
  if (advised) dialog->Unadvise(cookie);
  // Cancelling arrives as a failure code, so it is sorted out before Check would raise it.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  Check(shown);
  UniqueCom<IShellItem> chosen;
  Check(dialog->GetResult(chosen.Put()));
  wchar_t* path = nullptr;
  Check(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path));
  // The shell allocated the path; the owner frees it even if the assignment to Folder throws.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, &CoTaskMemFree);
  Folder = path;
  return true;
}

}  // namespace ui
