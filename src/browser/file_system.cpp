#include "browser/file_system.h"

#include <winnetwk.h>

#include <cwctype>
#include <vector>

#include "browser/browser_messages.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/paths.h"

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
  // A share's name has no fixed limit: the system says how much it needs.
  std::wstring buf(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(buf.size());
    const DWORD code = WNetGetConnectionW(local, buf.data(), &size);
    if (code == ERROR_MORE_DATA && size > buf.size()) {
      buf.assign(size, L'\0');
      continue;
    }
    if (code != NO_ERROR) return false;
    name = buf.c_str();
    return true;
  }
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

DWORD FileSystem::Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW fd{};
  ui::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
  if (!find) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? 0 : code;
  }
  do each(fd);
  while (FindNextFileW(find.Get(), &fd));
  return 0;
}

// A "*" before a dot stops at the name's last dot, a "?" matches nothing
// at a dot or the end, a dot before a wildcard or at the end also matches
// the end of the name.
NamePattern::NamePattern(const std::wstring& patternAsGiven) {
  const std::wstring pattern = ui::LowerCase(patternAsGiven);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i], next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    if (c == L'*') chars_.push_back({next == L'.' ? Wild::StarToLastDot : Wild::Star, c});
    else if (c == L'?') chars_.push_back({Wild::OneOrNone, c});
    else if (c == L'.' && (next == L'*' || next == L'?' || next == L'\0')) chars_.push_back({Wild::DotOrEnd, c});
    else chars_.push_back({Wild::Letter, c});
  }
  // Every mask pattern is of this kind: a star that stops at the last dot
  // still reaches the suffix's own dot, so the end of the name decides.
  suffixOnly_ = !chars_.empty() && (chars_[0].wild == Wild::Star || chars_[0].wild == Wild::StarToLastDot);
  for (size_t i = 1; suffixOnly_ && i < chars_.size(); ++i) {
    if (chars_[i].wild != Wild::Letter) suffixOnly_ = false;
    else suffix_ += chars_[i].letter;
  }
}

bool NamePattern::MatchesLowered(const std::wstring& name) const {
  if (suffixOnly_)
    return name.size() >= suffix_.size() && name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
  const size_t n = name.size(), lastDot = name.rfind(L'.');
  // fits[i]: the rest of the pattern matches name[i..]; filled from the
  // pattern's end backwards, one row per pattern character.
  std::vector<char> fits(n + 1, 0), next(n + 1);
  fits[n] = 1;
  for (size_t p = chars_.size(); p-- > 0;) {
    const PatternChar& pc = chars_[p];
    for (size_t i = n + 1; i-- > 0;) {
      const bool end = i == n;
      switch (pc.wild) {
        case Wild::Letter: next[i] = !end && name[i] == pc.letter && fits[i + 1]; break;
        case Wild::Star: next[i] = fits[i] || (!end && next[i + 1]); break;
        case Wild::StarToLastDot:
          next[i] = fits[i] || (!end && (lastDot == std::wstring::npos || i < lastDot) && next[i + 1]);
          break;
        case Wild::OneOrNone: next[i] = (end || name[i] == L'.') ? fits[i] : fits[i + 1]; break;
        case Wild::DotOrEnd: next[i] = end ? fits[i] : name[i] == L'.' && fits[i + 1]; break;
      }
    }
    fits.swap(next);
  }
  return fits[0] != 0;
}

bool NameMatches(const std::wstring& fileName, const std::wstring& pattern) {
  return NamePattern(pattern).MatchesLowered(ui::LowerCase(fileName));
}

namespace {
FileSystem*& Override() {
  static FileSystem* fs = nullptr;
  return fs;
}
}  // namespace

FileSystem& Fs() {
  // Never destroyed: a label thread the drive box left behind may still be
  // in it while the process ends.
  static FileSystem* const real = new FileSystem;
  return Override() ? *Override() : *real;
}

void SetFileSystem(FileSystem* fs) { Override() = fs; }

std::wstring InOutErrorMessage(unsigned long code) {
  for (const msg::InOutText& t : msg::InOutTexts)
    if (t.code == code) return t.text;
  return ui::Format(msg::InOutOther, {code});
}

namespace {
// Windows without long paths (Windows 7, or the system's switch off)
// refuses a path of MAX_PATH characters or more, whatever the manifest says.
[[noreturn]] void RaiseFor(DWORD code, const std::wstring& folder) {
  if (code == ERROR_FILENAME_EXCED_RANGE) throw ui::EInOutError(ui::Format(msg::PathTooLong, {folder}));
  throw ui::EInOutError(InOutErrorMessage(code));
}
}  // namespace

void ChangeDirOrRaise(const std::wstring& path) {
  if (DWORD code = Fs().SetCurrentDir(path)) RaiseFor(code, path);
}

void FindOrRaise(const std::wstring& folder, const std::wstring& pattern,
                 const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  const DWORD code = Fs().Find(ui::JoinPath(folder, pattern), each);
  if (code == ERROR_FILENAME_EXCED_RANGE) RaiseFor(code, folder);
}

}  // namespace browser
