#include "ui/safe_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/messages.h"
#include "ui/paths.h"
#include "ui/streams.h"

namespace ui {

namespace {

WriteFileFunction& WriteSource() {
  static WriteFileFunction write = nullptr;
  return write;
}

[[noreturn]] void RaiseCannotSave(const std::wstring& path, DWORD code) {
  throw EInOutError(msg::FileSave, {FullPath(path), SysErrorMessage(code)});
}

// What the file was when it was read, to be kept and checked again.
struct Facts {
  DWORD attributes = 0;
  FILETIME created{}, accessed{}, written{};
  std::uint64_t size = 0;
};

bool SameStamp(const Facts& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  const std::uint64_t size = std::uint64_t{b.nFileSizeHigh} << 32 | b.nFileSizeLow;
  return size == a.size && CompareFileTime(&a.written, &b.ftLastWriteTime) == 0;
}

// The file read whole and compared with what it should hold.
Facts CheckUnchanged(const std::wstring& path, const std::uint8_t* expected, std::size_t expectedSize) {
  DWORD error = 0;
  // Nobody may write it while it is compared; a holder that shares
  // nothing is "in use".
  UniqueFile file = OpenFileForReading(path, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, error);
  if (!file) RaiseCannotSave(path, error);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) RaiseCannotSave(path, GetLastError());
  Facts facts;
  facts.attributes = info.dwFileAttributes;
  facts.created = info.ftCreationTime;
  facts.accessed = info.ftLastAccessTime;
  facts.written = info.ftLastWriteTime;
  facts.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  if (facts.size != expectedSize) throw EInOutError(msg::FileChanged, {FullPath(path)});
  std::vector<std::uint8_t> now(expectedSize);
  std::size_t have = 0;
  while (have < now.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(now.size() - have, 1u << 20));
    DWORD got = 0;
    if (!ReadFile(file.Get(), now.data() + have, ask, &got, nullptr)) RaiseCannotSave(path, GetLastError());
    if (got == 0) break;
    have += got;
  }
  if (have != expectedSize || (expectedSize && std::memcmp(now.data(), expected, expectedSize) != 0))
    throw EInOutError(msg::FileChanged, {FullPath(path)});
  // Read-only is the user's say that the file stays as it is.
  if (facts.attributes & FILE_ATTRIBUTE_READONLY) RaiseCannotSave(path, ERROR_ACCESS_DENIED);
  return facts;
}

// A name beside the file that nothing else has: the file's own name, so
// that a left-over is recognisable, with the process and a counter.
std::wstring SideName(const std::wstring& path, const wchar_t* ending, unsigned n) {
  return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n) + ending;
}

// Removes the temporary file however the replacement ends, unless it took the file's place.
class TempFile {
 public:
  explicit TempFile(const std::wstring& path) : path_(path) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    handle_.Reset();
    if (!placed_) DeleteFileW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  UniqueFile& Handle() { return handle_; }
  void Placed() { placed_ = true; }

 private:
  std::wstring path_;
  UniqueFile handle_;
  bool placed_ = false;
};

void WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size, DWORD& error) {
  WriteFileFunction write = WriteSource() ? WriteSource() : &WriteFile;
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
    DWORD wrote = 0;
    if (!write(file, data + done, ask, &wrote, nullptr)) {
      error = GetLastError();
      return;
    }
    // A write that takes less than it was given has run out of room.
    if (wrote == 0) {
      error = ERROR_DISK_FULL;
      return;
    }
    done += wrote;
  }
}

}  // namespace

void SetWriteFileSource(WriteFileFunction write) { WriteSource() = write; }

void ReplaceFileContents(const std::wstring& path, const std::uint8_t* expected, std::size_t expectedSize,
                         const std::uint8_t* contents, std::size_t size) {
  const Facts facts = CheckUnchanged(path, expected, expectedSize);

  unsigned n = 0;
  std::unique_ptr<TempFile> temp;
  for (;; ++n) {
    temp = std::make_unique<TempFile>(SideName(path, L".tmp", n));
    temp->Handle().Reset(
        CreateFileW(temp->Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp->Handle()) break;
    const DWORD error = GetLastError();
    temp->Placed();  // it is not ours to remove
    if (error != ERROR_FILE_EXISTS || n > 100) RaiseCannotSave(path, error);
  }
  DWORD error = 0;
  WriteAll(temp->Handle().Get(), contents, size, error);
  if (!error && !FlushFileBuffers(temp->Handle().Get())) error = GetLastError();
  if (!error && !SetFileTime(temp->Handle().Get(), &facts.created, &facts.accessed, &facts.written))
    error = GetLastError();
  if (error) RaiseCannotSave(path, error);
  temp->Handle().Reset();
  const DWORD attributes = facts.attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL};
  if (attributes && !SetFileAttributesW(temp->Path().c_str(), attributes)) RaiseCannotSave(path, GetLastError());

  // Written by someone else since it was compared: theirs stays.
  WIN32_FILE_ATTRIBUTE_DATA now{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now)) RaiseCannotSave(path, GetLastError());
  if (!SameStamp(facts, now)) throw EInOutError(msg::FileChanged, {FullPath(path)});

  // The old file goes to a name of ours first, so that a replacement
  // stopped half-way can put it back.
  const std::wstring backup = SideName(path, L".old", n);
  if (ReplaceFileW(path.c_str(), temp->Path().c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    temp->Placed();
    DeleteFileW(backup.c_str());
    return;
  }
  error = GetLastError();
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
    MoveFileExW(backup.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  RaiseCannotSave(path, error);
}

}  // namespace ui
