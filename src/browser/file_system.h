// What the folder browser asks of the machine: drives, volumes, the
// process's current folder and wildcard search, and how a refused change
// of folder is reported. Tests put a FileSystem of their own in place to
// give a drive that is not ready or a folder that went away; the program
// always uses the real one. VolumeLabel is also called on the drive box's
// own threads (a network drive's label can take the network's time-out),
// so a FileSystem of a test's must answer it on any thread and outlive
// the calls it is answering.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace browser {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Bit 0 is drive a.
  virtual DWORD LogicalDrives();
  // A DRIVE_xxx value for a root such as "c:\".
  virtual UINT DriveType(const std::wstring& root);
  // The volume label; false when it cannot be read.
  virtual bool VolumeLabel(const std::wstring& root, std::wstring& label);
  // FILE_CASE_xxx flags of the volume; 0 when they cannot be read.
  virtual DWORD VolumeFlags(const std::wstring& root);
  // The remote name of a network drive ("\\server\share"); false if unknown.
  virtual bool RemoteName(wchar_t letter, std::wstring& name);

  // 0, or the system's error code.
  virtual DWORD SetCurrentDir(const std::wstring& path);
  virtual std::wstring CurrentDir();
  // Calls each() for every entry matching the wildcard pattern (a full path).
  // 0, also when nothing matches, or the system's error code.
  virtual DWORD Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each);
};

// Whether a file's long name matches a wildcard pattern as the system's
// search reads it ("*", "?", letter case ignored, "*.*" every name, "*."
// a name without a dot). The system's search also matches the 8.3 alias,
// which would list "a.tiff" under "*.tif"; this asks of the name alone.
bool NameMatches(const std::wstring& name, const std::wstring& pattern);

// The same with the pattern read once, for a folder's names in turn.
class NamePattern {
 public:
  explicit NamePattern(const std::wstring& pattern);
  // The name as ui::LowerCase gives it.
  bool MatchesLowered(const std::wstring& lowerName) const;

 private:
  // A pattern's characters as the system's search converts them.
  enum class Wild { Letter, Star, StarToLastDot, OneOrNone, DotOrEnd };
  struct PatternChar {
    Wild wild;
    wchar_t letter;
  };
  std::vector<PatternChar> chars_;
  // A pattern of a "*" and letters (as "*.jpg"): the name ends in the letters.
  bool suffixOnly_ = false;
  std::wstring suffix_;
};

FileSystem& Fs();
// Tests only: nullptr puts the real one back.
void SetFileSystem(FileSystem* fs);

// The EInOutError text for a system error code.
std::wstring InOutErrorMessage(unsigned long code);
// Makes the folder the process's current one, or raises EInOutError.
void ChangeDirOrRaise(const std::wstring& path);
// Find over the folder's entries matching the pattern (a name such as
// "*.bmp"); a path too long for the system raises EInOutError naming the
// folder, any other failure lists nothing.
void FindOrRaise(const std::wstring& folder, const std::wstring& pattern,
                 const std::function<void(const WIN32_FIND_DATAW&)>& each);

}  // namespace browser
