// The browser layer's fixed texts, in one place.
#pragma once

namespace browser::msg {

// EInOutError's texts, by system error code, and for any other code.
struct InOutText {
  unsigned long code;
  const wchar_t* text;
};
inline constexpr InOutText InOutTexts[] = {
    {2, L"File not found"},
    {3, L"Invalid filename"},
    {4, L"Too many open files"},
    {5, L"File access denied"},
    {100, L"Read beyond end of file"},
    {101, L"Disk full"},
    {106, L"Invalid numeric input"},
};
inline constexpr const wchar_t* InOutOther = L"I/O error %d";
// A folder the system refuses to enter or list for the length of its path.
inline constexpr const wchar_t* PathTooLong = L"Путь к папке \"%s\" длиннее, чем допускает Windows";
// A drive in the drive box: its letter, then its volume label or share.
inline constexpr const wchar_t* DriveEntry = L"%s: %s";
inline constexpr const wchar_t* VolumeLabel = L"[%s]";

}  // namespace browser::msg
