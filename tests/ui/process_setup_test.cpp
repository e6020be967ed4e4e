// The delay-load helper's hooks: late system libraries come from the
// system's folder, and a library or function that is not there fails the
// call that needed it with an error the error dialog can show.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ui/exceptions.h"
#include "ui/process_setup.h"

namespace {

std::wstring ModulePath(HMODULE module) {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::wstring SystemFolder() {
  wchar_t dir[MAX_PATH];
  return std::wstring(dir, GetSystemDirectoryW(dir, MAX_PATH));
}

DelayLoadInfo Info(const char* dll, const char* function) {
  DelayLoadInfo info{};
  info.cb = sizeof(info);
  info.szDll = dll;
  info.dlp.fImportByName = TRUE;
  info.dlp.szProcName = function;
  return info;
}

std::wstring MessageOfCalling(FARPROC function) {
  try {
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(function))();
  } catch (const ui::EOSError& e) {
    return e.Message();
  }
  return L"(no exception)";
}

TEST(DelayLoad, LibrariesComeFromTheSystemFolder) {
  DelayLoadInfo info = Info("msimg32.dll", "TransparentBlt");
  const auto module = reinterpret_cast<HMODULE>(ui::DelayLoadNotify(dliNotePreLoadLibrary, &info));
  ASSERT_NE(module, nullptr);
  const std::wstring path = ModulePath(module);
  EXPECT_EQ(CompareStringOrdinal(path.c_str(), static_cast<int>(SystemFolder().size()), SystemFolder().c_str(), -1, TRUE),
            CSTR_EQUAL)
      << std::string(path.begin(), path.end());
  // The helper's other notices are left to it.
  EXPECT_EQ(ui::DelayLoadNotify(dliNotePreGetProcAddress, &info), nullptr);
}

TEST(DelayLoad, AMissingFunctionOrLibraryFailsTheCallWithItsName) {
  DelayLoadInfo missingFunction = Info("msimg32.dll", "NoSuchFunction");
  missingFunction.hmodCur = GetModuleHandleW(L"kernel32.dll");
  FARPROC standIn = ui::DelayLoadFailure(dliFailGetProc, &missingFunction);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(MessageOfCalling(standIn), L"The function NoSuchFunction was not found in the system library msimg32.dll");

  // A library that cannot be loaded: the helper gets a module to go on
  // with, finds no function in it, and the call fails naming the library.
  DelayLoadInfo missingLibrary = Info("nosuchlib.dll", "Anything");
  const auto module = reinterpret_cast<HMODULE>(ui::DelayLoadFailure(dliFailLoadLib, &missingLibrary));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "Anything"), nullptr);
  missingLibrary.hmodCur = module;
  standIn = ui::DelayLoadFailure(dliFailGetProc, &missingLibrary);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(MessageOfCalling(standIn), L"The system library nosuchlib.dll could not be loaded");
}

TEST(ProcessSetUp, TheSystemsNoDiskBoxNeverShows) {
  ui::SetUpProcess();
  EXPECT_TRUE(GetErrorMode() & SEM_FAILCRITICALERRORS);
}

}  // namespace
