// Changing a file so that it is never lost or damaged: the new contents
// go to a temporary file beside it, written whole and flushed to the disk,
// which then takes the file's place in one step. Whatever fails, the file
// is as it was and no temporary file is left behind.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ui {

// The file's contents replaced by contents, provided it still holds
// exactly `expected` (what was read from it); its times and attributes
// stay as they were. A read-only file, one in use, a folder that cannot
// be written, a full disk, a file changed since it was read or a folder
// gone raise EInOutError naming the file, in the system's words where it
// gave a reason.
void ReplaceFileContents(const std::wstring& path, const std::uint8_t* expected, std::size_t expectedSize,
                         const std::uint8_t* contents, std::size_t size);

// What writes the temporary file's bytes, for tests to stand in a disk
// that fills up; nullptr puts the system's WriteFile back.
using WriteFileFunction = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED);
void SetWriteFileSource(WriteFileFunction write);

}  // namespace ui
