#include "app/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace {
// CommandLineToArgvW hands back one LocalAlloc block.
class ArgvBlock {
 public:
  explicit ArgvBlock(const wchar_t* commandLine) : argv_(CommandLineToArgvW(commandLine, &count_)) {}
  ArgvBlock(const ArgvBlock&) = delete;
  ArgvBlock& operator=(const ArgvBlock&) = delete;
  ~ArgvBlock() {
    if (argv_) LocalFree(argv_);
  }
  int Count() const { return argv_ ? count_ : 0; }
  const wchar_t* operator[](int i) const { return argv_[i]; }

 private:
  int count_ = 0;
  wchar_t** argv_;
};

// Whether anything follows the program's own name. Without arguments, as
// Tavik mostly starts, the shell need not be loaded to parse the line.
bool HasArguments(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return *p != L'\0';
}
}  // namespace

std::wstring StartPathFromCommandLine(const wchar_t* commandLine) {
  // An empty line would make the system report the program's own path.
  if (!commandLine || !*commandLine || !HasArguments(commandLine)) return {};
  ArgvBlock argv(commandLine);
  if (argv.Count() < 2) return {};
  std::wstring path = argv[1];
  // "C:\dir\" reads as an escaped quote after the backslash; no path holds a quote.
  if (!path.empty() && path.back() == L'"') path.pop_back();
  return path;
}
