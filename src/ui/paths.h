// Comparing file names and taking paths apart, in one place for the
// layers above. Names are compared two ways, each for its own question:
// whether two paths name the same file is asked ordinally, letter case
// ignored, as the file system matches names; how names sort and match in
// a list the user reads goes by the user's locale.
#pragma once

#include <string>
#include <vector>

namespace ui {

// The same file: ordinal, letter case ignored; an empty path is no file.
bool SamePath(const std::wstring& a, const std::wstring& b);

// For the names a list shows, by the user's locale, letter case ignored:
// equal, beginning with a prefix, and sorted (equal names keep their
// order). Sorting compares the system's sort keys, made once per name,
// which keeps a long folder cheap to order.
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix);
void SortNoCase(std::vector<std::wstring>& names);
// The places the names take so sorted: entry k is the index of the k-th name.
std::vector<size_t> SortedOrderNoCase(const std::vector<std::wstring>& names);

// The system's lower-casing, as the format table folds extensions and the
// browser shows the names of a volume that keeps no letter case.
std::wstring LowerCase(std::wstring text);

// The path made absolute by the system's rules (the current folder, the
// drive's); the path itself when the system cannot.
std::wstring FullPath(const std::wstring& path);

// The text after the path's last ".", when no "\" or ":" follows it; else empty.
std::wstring PathExtension(const std::wstring& path);
// The folder, "\" unless it ends in one, and the name.
std::wstring JoinPath(const std::wstring& dir, const std::wstring& name);
// A path's last part, after its last "\" or "/" (the whole path without one),
// and what comes before that separator ("" without one).
std::wstring NamePart(const std::wstring& path);
std::wstring FolderPart(const std::wstring& path);
// The path of another name in the same folder.
std::wstring SiblingPath(const std::wstring& path, const std::wstring& name);
// Whether the path names a device rather than a file: a reserved name (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$) as its last
// part, with or without an extension, in any folder, or a path in the
// device namespace: "\\.\...", or "\\?\..." other than a drive's or a share's.
bool NamesADevice(const std::wstring& path);
// "\\server\share\...".
bool IsServerPath(const std::wstring& path);
// "C:" for a drive path, "\\server\share" for a server path, else "".
std::wstring DrivePart(const std::wstring& path);
// The path's drive letter in lower case, 0 when it has none.
wchar_t DriveLetter(const std::wstring& path);

}  // namespace ui
