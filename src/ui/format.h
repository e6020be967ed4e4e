// One formatting helper for every message the program builds.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ui {

// One argument of Format: an integer, a text or a code address.
class FormatArg {
 public:
  FormatArg(int v) : kind_(Kind::Int), int_(v) {}
  FormatArg(long v) : kind_(Kind::Int), int_(v) {}
  FormatArg(long long v) : kind_(Kind::Int), int_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Int), int_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
  FormatArg(const wchar_t* v) : kind_(Kind::Text), text_(v ? v : L"") {}
  FormatArg(std::wstring_view v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const std::wstring& v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const void* v) : kind_(Kind::Pointer), ptr_(v) {}

  void AppendTo(std::wstring& out, wchar_t conversion) const;

 private:
  enum class Kind { Int, Text, Pointer };
  Kind kind_;
  long long int_ = 0;
  std::wstring_view text_;
  const void* ptr_ = nullptr;
};

// printf-like: %s, %d and %p take the next argument, %% is a percent sign.
// A conversion without an argument is kept as written.
std::wstring Format(std::wstring_view pattern, std::initializer_list<FormatArg> args);

}  // namespace ui
