// Files the browser tests make for themselves.
#pragma once

#include <windows.h>

#include <string>

namespace browser_test {

// Makes bitmap bytes in memory, stores bytes on disk and deletes folder trees, so that a test can
// set up its own pictures and clear them away. What Bmp returns is a complete file that WriteBytes
// can store unchanged, replacing a file of the same name. WriteBytes returns false if the file
// cannot be created or fewer bytes than given were written, while RemoveTree reports nothing.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(h);
  return ok;
}

// A 24-bit bitmap file of the size, filled with one colour.
inline std::string Bmp(int w, int h, COLORREF color = RGB(128, 128, 128)) {
  // Bitmap rows are padded to a multiple of four bytes: w = 5 needs 15, and (15 + 3) & ~3 gives
  // 16.
  const int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biSizeImage = static_cast<DWORD>(stride * h);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
  out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
  std::string row(static_cast<size_t>(stride), '\0');
  for (int x = 0; x < w; ++x) {
    row[static_cast<size_t>(x * 3)] = static_cast<char>(GetBValue(color));
    row[static_cast<size_t>(x * 3 + 1)] = static_cast<char>(GetGValue(color));
    row[static_cast<size_t>(x * 3 + 2)] = static_cast<char>(GetRValue(color));
  }
  // The rows are all alike, so their bottom-up order in the file does not matter.
  for (int y = 0; y < h; ++y) out += row;
  return out;
}

// Removes a folder and everything in it, read-only, hidden and system entries too.
inline void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      // DeleteFileW refuses a read-only file, so the attributes go first; fd still holds the old
      // ones for the directory test.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileW(path.c_str());
    } while (FindNextFileW(h, &fd));
    // An open search handle would keep the folder from being removed below.
    FindClose(h);
  }
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(dir.c_str());
}

}  // namespace browser_test
