#include "ui/paths.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <utility>

namespace ui {

namespace {

int CompareNoCase(const std::wstring& a, size_t na, const std::wstring& b, size_t nb) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(na), b.c_str(),
                        static_cast<int>(nb));
}

}  // namespace

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareNoCase(a, a.size(), b, b.size()) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s, prefix.size(), prefix, prefix.size()) == CSTR_EQUAL;
}

void SortNoCase(std::vector<std::wstring>& names) {
  std::vector<std::string> keys(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const int len = static_cast<int>(names[i].size());
    const int bytes = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                                   nullptr, 0);
    keys[i].resize(static_cast<size_t>(std::max(bytes, 0)));
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                 reinterpret_cast<LPWSTR>(keys[i].data()), bytes);
  }
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<std::wstring> sorted;
  sorted.reserve(names.size());
  for (size_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

std::wstring LowerCase(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring PathExtension(const std::wstring& path) {
  const std::size_t at = path.find_last_of(L".\\:");
  if (at == std::wstring::npos || path[at] != L'.') return {};
  return path.substr(at + 1);
}

std::wstring JoinPath(const std::wstring& dir, const std::wstring& name) {
  if (!dir.empty() && dir.back() == L'\\') return dir + name;
  return dir + L"\\" + name;
}

bool IsServerPath(const std::wstring& path) { return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\'; }

std::wstring DrivePart(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  if (!IsServerPath(path)) return L"";
  size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos) return path;
  size_t share = path.find(L'\\', server + 1);
  return path.substr(0, share);
}

wchar_t DriveLetter(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' ? static_cast<wchar_t>(std::towlower(path[0])) : 0;
}

}  // namespace ui
