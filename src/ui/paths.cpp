/*
 * Compares, sorts and takes apart path strings. The comparisons follow two rules: SamePath is
 * ordinal, while the NoCase functions use the user's locale, through CompareNoCase or through sort
 * keys. The splitting functions work on the text alone, without asking the disk, and SiblingPath
 * builds on NamePart. NamesADevice first settles the "\\.\" and "\\?\" prefixes and then checks
 * the last part against the reserved names.
 */
#include "ui/paths.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <utility>

namespace ui {

namespace {

int CompareNoCase(const std::wstring& a, size_t na, const std::wstring& b, size_t nb) {
  // The lengths are passed explicitly so that a caller can compare just the beginning of a string.
  // The result is CSTR_EQUAL (2) for a match and 0 for failure, so it must not be tested as a
  // truth value.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(na), b.c_str(),
                        static_cast<int>(nb));
}

}  // namespace

bool SamePath(const std::wstring& a, const std::wstring& b) {
  // Two empty strings would compare equal, hence the test. Testing one side is enough: if only b
  // is empty, the comparison already fails.
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareNoCase(a, a.size(), b, b.size()) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  // The size test comes first, as the comparison reads prefix.size() characters of s.
  return s.size() >= prefix.size() && CompareNoCase(s, prefix.size(), prefix, prefix.size()) == CSTR_EQUAL;
}

std::vector<size_t> SortedOrderNoCase(const std::vector<std::wstring>& names) {
  // Sort keys are byte strings to be compared as unsigned bytes, which is how std::string orders
  // its characters.
  std::vector<std::string> keys(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const int len = static_cast<int>(names[i].size());
    // With LCMAP_SORTKEY the size returned is in bytes, not characters. Where it is 0, the key
    // stays empty and the name sorts first.
    const int bytes = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                                   nullptr, 0);
    keys[i].resize(static_cast<size_t>(std::max(bytes, 0)));
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                 reinterpret_cast<LPWSTR>(keys[i].data()), bytes);
  }
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts the indices and leaves the names in place: "b", "A", "a" gives 1, 2, 0. "A" and "a" have
  // equal keys, and the stable sort keeps them in their order.
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

void SortNoCase(std::vector<std::wstring>& names) {
  const std::vector<size_t> order = SortedOrderNoCase(names);
  std::vector<std::wstring> sorted;
  sorted.reserve(names.size());
  // Every index occurs once in the order, so no name is moved from twice.
  for (size_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

std::wstring LowerCase(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring FullPath(const std::wstring& path) {
  // Asked for the size, the call counts the terminating null; once it succeeds, it does not:
  // "C:\a" gives 5 here and 4 below.
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  // The second call can need more room than the first said, if the current folder changed in
  // between.
  if (written == 0 || written >= n) return path;
  full.resize(written);
  return full;
}

std::wstring PathExtension(const std::wstring& path) {
  // Finds whichever of the three comes last: "x.tar.gz" gives "gz", while in "C:\a.b\c" it is the
  // backslash, so there is no extension.
  const std::size_t at = path.find_last_of(L".\\:");
  if (at == std::wstring::npos || path[at] != L'.') return {};
  return path.substr(at + 1);
}

std::wstring JoinPath(const std::wstring& dir, const std::wstring& name) {
  if (!dir.empty() && dir.back() == L'\\') return dir + name;
  return dir + L"\\" + name;
}

std::wstring NamePart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderPart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring SiblingPath(const std::wstring& path, const std::wstring& name) {
  // Cuts off just the name, so the separator stays as it was written: "C:\a\b.jpg" and "c.jpg"
  // give "C:\a\c.jpg". A bare name is replaced whole.
  return path.substr(0, path.size() - NamePart(path).size()) + name;
}

namespace {

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsReservedName(std::wstring base) {
  for (wchar_t& c : base) c = AsciiUpper(c);
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (base == name) return true;
  // The length must be exactly 4, so "COM" and "COM10" are ordinary names; "COM0" fails the digit
  // test below.
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  // The system counts the superscript digits too.
  const wchar_t digit = base[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

}  // namespace

bool NamesADevice(const std::wstring& path) {
  std::wstring p = path;
  // Slashes are turned first, so that "//./x" is recognised like "\\.\x".
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  if (p == L"\\\\." || p.compare(0, 4, L"\\\\.\\") == 0) return true;
  if (p.compare(0, 4, L"\\\\?\\") == 0 || p.compare(0, 4, L"\\??\\") == 0) {
    // Only a drive's or a share's files are files; there no name is reserved.
    const std::wstring rest = p.substr(4);
    // "\\?\C:\nul" is a file on a drive and "\\?\UNC\srv\pics" a share, but "\\?\pipe\x" is
    // neither and counts as a device.
    const bool drive = rest.size() >= 2 && rest[1] == L':' && AsciiUpper(rest[0]) >= L'A' &&
                       AsciiUpper(rest[0]) <= L'Z' && (rest.size() == 2 || rest[2] == L'\\');
    std::wstring head = rest.substr(0, 4);
    for (wchar_t& c : head) c = AsciiUpper(c);
    const bool share = head == L"UNC\\";
    return !drive && !share;
  }
  // The last part without a drive ("C:CON"), up to its first dot or colon,
  // trailing blanks dropped: "nul.jpg", "CON", "com1 .bmp", "aux:" all count.
  const size_t slash = p.rfind(L'\\');
  std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
  // Needed only without a backslash; in "C:\CON" the cut above has already removed the drive.
  if (slash == std::wstring::npos && name.size() >= 2 && name[1] == L':') name.erase(0, 2);
  std::wstring base = name.substr(0, name.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  return IsReservedName(base);
}

bool IsServerPath(const std::wstring& path) { return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\'; }

std::wstring DrivePart(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  if (!IsServerPath(path)) return L"";
  size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos) return path;
  size_t share = path.find(L'\\', server + 1);
  // For "\\srv\pics\a.jpg" the separators are at 5 and 10, giving "\\srv\pics". With nothing after
  // the share, share is npos and substr returns the whole path.
  return path.substr(0, share);
}

wchar_t DriveLetter(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' ? static_cast<wchar_t>(std::towlower(path[0])) : 0;
}

}  // namespace ui
