// Byte streams: a file opened for reading and a block of memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/handles.h"

namespace ui {

// The rest of a stream as bytes in memory: read into a block of its own,
// or, for a file, mapped into memory straight from the system's cache.
struct TBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::unique_ptr<std::uint8_t[]> owned;
  UniqueMappedView view;
};

// An existing file opened for reading with the share mode and flags given,
// or an empty handle with the system's code in error. A device is never
// opened: a path that names one (NamesADevice) is refused before the
// system sees it, and a handle that is not a disk file's is closed again;
// both give ERROR_INVALID_NAME.
UniqueFile OpenFileForReading(const std::wstring& path, DWORD share, DWORD flags, DWORD& error);

// EFOpenError "Cannot open file "%s". %s": the path made absolute (a
// reserved name as asked for, not as the system's "\\.\CON"), then the
// system's text for the code.
[[noreturn]] void RaiseCannotOpen(const std::wstring& path, unsigned long code);

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Up to count bytes; fewer only at the end of the stream.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
  virtual std::uint64_t Position() const = 0;
  virtual void SetPosition(std::uint64_t position) = 0;
  std::uint64_t Remaining() const;

  // Exactly count bytes, or EReadError "Stream read error".
  void ReadBuffer(void* buffer, std::size_t count);
  // Everything from the position to the end, leaving the position there;
  // EOutOfMemory when it cannot be held.
  virtual TBytes ReadRest();
};

// A file opened for reading, existing files only, others may read but not
// write while it is open; closed with the stream.
class TFileStream : public TStream {
 public:
  // RaiseCannotOpen's EFOpenError when it cannot be opened or is no file.
  explicit TFileStream(const std::wstring& path);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::uint64_t Size() const override;
  std::uint64_t Position() const override { return position_; }
  void SetPosition(std::uint64_t position) override;
  TBytes ReadRest() override;
  // The open file, to ask the system about it.
  HANDLE Handle() const { return file_.Get(); }

 private:
  void Note(std::uint64_t bytes) const;
  std::wstring path_;
  UniqueFile file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

// Tests only: sees how many bytes of the file at path (as opened) each
// file stream reads, or maps to read; nullptr stops it. One thread's.
void SetFileReadObserver(std::function<void(const std::wstring& path, std::uint64_t bytes)> observer);

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  // Takes the other's block and position, leaving it empty.
  TMemoryStream(TMemoryStream&& other) noexcept;
  TMemoryStream& operator=(TMemoryStream&& other) noexcept;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  void SetPosition(std::uint64_t position) override { position_ = position; }

  const std::uint8_t* Memory() const { return data_.get(); }
  // The block itself, to be filled in place.
  std::uint8_t* Writable() { return data_.get(); }
  // Grows or shrinks the block; EStreamError "Out of memory while expanding
  // memory stream" when it cannot be had. New bytes are undefined.
  void SetSize(std::uint64_t size);
  // Replaces the contents with what remains of source, and rewinds.
  void LoadFromStream(TStream& source);

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace ui
