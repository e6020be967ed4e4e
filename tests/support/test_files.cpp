/*
 * Makes, fills, reads and deletes the scratch files and folders of the tests. A TempDir clears and
 * creates its folder when constructed and removes the whole tree when destroyed, so what is
 * written through it lasts no longer than the object. TempFolder and WriteTempFile share one such
 * object, built on first use and kept until the process exits.
 */
#include "test_files.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "ui/handles.h"

namespace tavik_test {

bool WriteBytes(const std::wstring& path, const void* data, std::size_t size) {
  ui::UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  DWORD written = 0;
  // With no bytes to write, CREATE_ALWAYS has already left the empty file; otherwise a short write
  // counts as failure.
  return size == 0 || (WriteFile(f.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size);
}

std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
  std::vector<std::uint8_t> bytes;
  ui::UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!f) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(f.Get(), &size);
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  ReadFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  // Cut to what was really read, so a failed read gives an empty vector and not zeros.
  bytes.resize(got);
  return bytes;
}

std::wstring TempPath() {
  wchar_t buf[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buf);
  return buf;
}

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      // The search also lists the folder itself and its parent; following them would take the
      // recursion out of the tree.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      // DeleteFileW refuses a read-only file. fd keeps the old attributes for the directory test
      // below.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileW(path.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(dir.c_str());
}

namespace {
std::wstring UniqueName() {
  // Tells apart names made within one tick.
  static std::atomic<unsigned> made{0};
  return L"tavik-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) + L"-" +
         std::to_wstring(++made);
}
}  // namespace

TempDir::TempDir() : TempDir(UniqueName()) {}

TempDir::TempDir(const std::wstring& name) : path_(TempPath() + name) {
  // CreateDirectoryW fails on a folder that exists, so leftovers of the same name go first.
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() { RemoveTree(path_); }

std::wstring TempDir::Write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const {
  const std::wstring full = path_ + L"\\" + name;
  if (!WriteBytes(full, bytes)) throw std::runtime_error("cannot write a fixture file");
  return full;
}

std::wstring TempDir::Write(const std::wstring& name, const std::string& bytes) const {
  return Write(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

namespace {
const TempDir& Temp() {
  static const TempDir dir(L"tavik-temp-" + std::to_wstring(GetCurrentProcessId()));
  return dir;
}
}  // namespace

std::wstring TempFolder() { return Temp().Path(); }

std::wstring WriteTempFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
  return Temp().Write(name, bytes);
}

}  // namespace tavik_test
