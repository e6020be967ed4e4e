/*
 * Opens disk files for reading, turns devices away, and hands out bytes through streams over a
 * file or a block of memory. TStream builds ReadBuffer and ReadRest on its subclasses' Size,
 * Position and Read. The file stream prefers a mapped view for ReadRest and falls back to the
 * base's copy. It tracks its position beside the system's file pointer, so the two must move
 * together. File reads are reported to one observer shared by all file streams.
 */
#include "ui/streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ui/exceptions.h"
#include "ui/messages.h"
#include "ui/paths.h"

namespace ui {

namespace {

bool InDeviceNamespace(const std::wstring& path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && path[2] == L'.' && path[3] == L'\\';
}

std::wstring AbsolutePath(const std::wstring& path) {
  std::wstring full = FullPath(path);
  if (!InDeviceNamespace(full) || InDeviceNamespace(path)) return full;
  // The system made a reserved name its device ("\\.\NUL"): the message
  // names the file asked for, in its folder made absolute.
  const size_t cut = path.find_last_of(L"\\/:");
  if (cut == std::wstring::npos) return JoinPath(FullPath(L"."), path);
  return JoinPath(FullPath(path.substr(0, cut + 1)), path.substr(cut + 1));
}

std::function<void(const std::wstring&, std::uint64_t)>& ReadObserver() {
  static std::function<void(const std::wstring&, std::uint64_t)> observer;
  return observer;
}

}  // namespace

UniqueFile OpenFileForReading(const std::wstring& path, DWORD share, DWORD flags, DWORD& error) {
  // Set first, so that both refusals of a device report it. On return, error is 0 only if the file
  // was opened.
  error = ERROR_INVALID_NAME;
  if (NamesADevice(path)) return {};
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) {
    error = GetLastError();
    return {};
  }
  // A link or a mapping can still lead to a device, a pipe or a console.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return {};
  error = 0;
  return file;
}

void RaiseCannotOpen(const std::wstring& path, unsigned long code) {
  throw EFOpenError(msg::FileOpen, {AbsolutePath(path), SysErrorMessage(code)});
}

void SetFileReadObserver(std::function<void(const std::wstring& path, std::uint64_t bytes)> observer) {
  ReadObserver() = std::move(observer);
}

std::uint64_t TStream::Remaining() const {
  const std::uint64_t size = Size(), pos = Position();
  // A position past the end gives 0; the unsigned subtraction would wrap to a huge number.
  return pos < size ? size - pos : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // All or nothing for the caller: a short read throws. A count of 0 never reaches Read, so the
  // buffer may then be null, as LoadFromStream needs for an empty source.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(msg::StreamRead);
}

TBytes TStream::ReadRest() {
  const std::uint64_t size = Remaining();
  TBytes bytes;
  if (size == 0) return bytes;
  if (size <= SIZE_MAX) bytes.owned.reset(new (std::nothrow) std::uint8_t[size]);
  if (!bytes.owned) throw EOutOfMemory(msg::OutOfMemory);
  bytes.data = bytes.owned.get();
  bytes.size = static_cast<std::size_t>(size);
  ReadBuffer(bytes.owned.get(), bytes.size);
  return bytes;
}

TFileStream::TFileStream(const std::wstring& path) : path_(path) {
  DWORD error = 0;
  file_ = OpenFileForReading(path, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, error);
  if (!file_) RaiseCannotOpen(path, error);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_.Get(), &size)) RaiseLastOSError();
  // Read once and kept: the share mode lets others read the file but not open it for writing.
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t TFileStream::Size() const { return size_; }

void TFileStream::SetPosition(std::uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(file_.Get(), to, nullptr, FILE_BEGIN)) RaiseLastOSError();
  position_ = position;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  // ReadFile takes 32-bit counts.
  while (done < count) {
    // At most 1 GiB at a time, so a request for 3 GiB takes three calls. A read of 0 bytes is the
    // end of the file and leaves the count short.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file_.Get(), out + done, want, &got, nullptr)) RaiseLastOSError();
    if (got == 0) break;
    done += got;
  }
  position_ += done;
  Note(done);
  return done;
}

TBytes TFileStream::ReadRest() {
  const std::uint64_t rest = Remaining();
  // An empty file cannot be mapped, and a file larger than the address space cannot be viewed
  // whole.
  if (rest == 0 || size_ > SIZE_MAX) return TStream::ReadRest();
  // A mapping spares a copy of the whole file; where there is none, read.
  UniqueKernel mapping(CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return TStream::ReadRest();
  TBytes bytes;
  bytes.view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
  if (!bytes.view) return TStream::ReadRest();
  // The view starts at the beginning of the file, as offsets must fit the system's granularity.
  // position_ is therefore added here, before SetPosition moves it to the end as a plain read
  // would.
  bytes.data = static_cast<const std::uint8_t*>(bytes.view.Get()) + position_;
  bytes.size = static_cast<std::size_t>(rest);
  SetPosition(size_);
  Note(rest);
  return bytes;
}

void TFileStream::Note(std::uint64_t bytes) const {
  if (ReadObserver()) ReadObserver()(path_, bytes);
}

TMemoryStream::TMemoryStream(TMemoryStream&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), position_(other.position_) {
  // Moving the pointer leaves the numbers behind, so they are cleared to make the source an empty
  // stream.
  other.size_ = other.position_ = 0;
}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = other.size_;
  position_ = other.position_;
  other.size_ = other.position_ = 0;
  return *this;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= size_) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
  std::memcpy(buffer, data_.get() + position_, n);
  position_ += n;
  return n;
}

// Keeps the old bytes that fit: going from 4 to 10 copies 4 and leaves the other 6 unset. The old
// block is replaced only after the new one is allocated, so a failure leaves the contents intact.
void TMemoryStream::SetSize(std::uint64_t size) {
  if (size == size_) return;
  if (size == 0) {
    data_.reset();
    size_ = 0;
    return;
  }
  std::unique_ptr<std::uint8_t[]> grown;
  if (size <= SIZE_MAX) grown.reset(new (std::nothrow) std::uint8_t[size]);
  if (!grown) throw EStreamError(msg::MemoryStreamGrow);
  if (data_) std::memcpy(grown.get(), data_.get(), std::min(size, size_));
  data_ = std::move(grown);
  size_ = size;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // Emptying first frees the old block before the new one is allocated and saves copying bytes
  // about to be overwritten.
  SetSize(0);
  SetSize(source.Remaining());
  position_ = 0;
  source.ReadBuffer(data_.get(), size_);
}

}  // namespace ui
