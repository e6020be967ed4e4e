// Files and folders the tests and benchmarks make for themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik_test {

// The whole file, created or replaced; false if it could not be written.
bool WriteBytes(const std::wstring& path, const void* data, std::size_t size);
inline bool WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}
// The whole file in one read; empty if it cannot be opened.
std::vector<std::uint8_t> ReadBytes(const std::wstring& path);

// The system's temporary folder, with its trailing backslash.
std::wstring TempPath();
// Removes a folder and everything in it, read-only, hidden and system entries too.
void RemoveTree(const std::wstring& dir);

// A folder under the temporary folder, made fresh and removed with all it
// holds. Without a name it is unique to this process and moment.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::wstring& name);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::wstring& Path() const { return path_; }
  // Writes the file into the folder and returns its path; throws if it cannot.
  std::wstring Write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const;
  std::wstring Write(const std::wstring& name, const std::string& bytes) const;

 private:
  std::wstring path_;
};

// A folder of this process under the temporary folder, made on first use;
// files written there are deleted at exit.
std::wstring TempFolder();
std::wstring WriteTempFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes);

}  // namespace tavik_test
