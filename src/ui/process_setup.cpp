#include "ui/process_setup.h"

#include <string>

#include "ui/exceptions.h"
#include "ui/messages.h"

namespace ui {

namespace {

std::wstring Widened(const char* text) {
  std::wstring out;
  for (; text && *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return out;
}

// What the stand-in below reports: the last late call that could not be
// bound on this thread (the helper runs on the calling thread).
thread_local std::wstring failedLibrary;
thread_local std::wstring failedFunction;
thread_local bool libraryMissing = false;

// Takes the place of a function the helper could not bind, so that the
// call itself fails with an exception our own frames unwind: the helper's
// stub has left the stack as the caller made it before jumping here.
[[noreturn]] void MissingSystemFunction() {
  if (libraryMissing) throw EOSError(msg::LibraryNotLoaded, {failedLibrary});
  throw EOSError(msg::FunctionNotLoaded, {failedFunction, failedLibrary});
}

HMODULE LoadFromTheSystemFolder(const std::wstring& name) {
  std::wstring path(MAX_PATH, L'\0');
  const UINT n = GetSystemDirectoryW(path.data(), MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  path.resize(n);
  path += L'\\';
  path += name;
  // Its own dependencies are looked for beside it, in the system's folder.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

FARPROC WINAPI DelayLoadNotify(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  return reinterpret_cast<FARPROC>(LoadFromTheSystemFolder(Widened(info->szDll)));
}

FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
  if (!info) return nullptr;
  failedLibrary = Widened(info->szDll);
  if (notification == dliFailLoadLib) {
    // A module the helper can ask and never find a function in, so that it
    // goes on to the function's failure below instead of raising its own.
    return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
  }
  if (notification != dliFailGetProc) return nullptr;
  libraryMissing = info->hmodCur == GetModuleHandleW(nullptr);
  failedFunction = info->dlp.fImportByName ? Widened(info->dlp.szProcName)
                                           : L"#" + std::to_wstring(info->dlp.dwOrdinal);
  return reinterpret_cast<FARPROC>(&MissingSystemFunction);
}

void LoadSystemLibrariesFromTheSystemFolder() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setDirectories =
      kernel ? reinterpret_cast<SetDirectories>(
                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
             : nullptr;
  if (setDirectories) setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without it, at least the current folder leaves the search.
  SetDllDirectoryW(L"");
  __pfnDliNotifyHook2 = &DelayLoadNotify;
  __pfnDliFailureHook2 = &DelayLoadFailure;
  // The system's own libraries load these two for themed drawing, early
  // and by name; where the restriction above is missing (Windows 7 without
  // its update) or not applied to their late loading (Wine), that search
  // starts beside the program. Once loaded from the system's folder, every
  // later load by name gets this copy.
  LoadFromTheSystemFolder(L"uxtheme.dll");
  LoadFromTheSystemFolder(L"msimg32.dll");
}

void NoSystemErrorBoxesOnThisThread() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, nullptr); }

void SetUpProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS);
  NoSystemErrorBoxesOnThisThread();
  LoadSystemLibrariesFromTheSystemFolder();
}

}  // namespace ui
