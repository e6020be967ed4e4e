#include "browser/file_system.h"

#include <winnetwk.h>

#include <cwctype>

#include "browser/browser_messages.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/handles.h"

namespace browser {

DWORD FileSystem::LogicalDrives() { return GetLogicalDrives(); }

UINT FileSystem::DriveType(const std::wstring& root) { return GetDriveTypeW(root.c_str()); }

bool FileSystem::VolumeLabel(const std::wstring& root, std::wstring& label) {
  wchar_t buf[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root.c_str(), buf, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) return false;
  label = buf;
  return true;
}

DWORD FileSystem::VolumeFlags(const std::wstring& root) {
  DWORD flags = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return 0;
  return flags;
}

bool FileSystem::RemoteName(wchar_t letter, std::wstring& name) {
  const wchar_t local[3] = {letter, L':', L'\0'};
  wchar_t buf[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH + 1;
  if (WNetGetConnectionW(local, buf, &size) != NO_ERROR) return false;
  name = buf;
  return true;
}

DWORD FileSystem::SetCurrentDir(const std::wstring& path) {
  if (!SetCurrentDirectoryW(path.c_str())) return GetLastError();
  // Like the C runtime's chdir, remember the folder per drive, so that
  // changing to the bare drive later comes back here.
  std::wstring now = CurrentDir();
  if (now.size() >= 2 && now[1] == L':') {
    const wchar_t var[4] = {L'=', static_cast<wchar_t>(std::towupper(now[0])), L':', L'\0'};
    SetEnvironmentVariableW(var, now.c_str());
  }
  return 0;
}

std::wstring FileSystem::CurrentDir() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  dir.resize(GetCurrentDirectoryW(n, dir.data()));
  return dir;
}

void FileSystem::Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW fd{};
  ui::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return;
  do each(fd);
  while (FindNextFileW(find.Get(), &fd));
}

namespace {
FileSystem*& Override() {
  static FileSystem* fs = nullptr;
  return fs;
}
}  // namespace

FileSystem& Fs() {
  static FileSystem real;
  return Override() ? *Override() : real;
}

void SetFileSystem(FileSystem* fs) { Override() = fs; }

std::wstring InOutErrorMessage(unsigned long code) {
  for (const msg::InOutText& t : msg::InOutTexts)
    if (t.code == code) return t.text;
  return ui::Format(msg::InOutOther, {code});
}

void ChangeDirOrRaise(const std::wstring& path) {
  if (DWORD code = Fs().SetCurrentDir(path)) throw ui::EInOutError(InOutErrorMessage(code));
}

}  // namespace browser
