/*
 * Builds message text by walking a pattern once and letting each conversion append the next
 * argument.
 */
#include "ui/format.h"

#include <cstdint>
#include <cwchar>

namespace ui {

void FormatArg::AppendTo(std::wstring& out, wchar_t conversion) const {
  switch (kind_) {
    case Kind::Text:
      out += text_;
      return;
    case Kind::Int:
      out += std::to_wstring(int_);
      return;
    case Kind::Pointer: {
      // Fixed width upper-case hex, as code addresses are usually shown.
      wchar_t buf[2 * sizeof(void*) + 1];
      auto value = reinterpret_cast<std::uintptr_t>(ptr_);
      // Fills from the last digit backwards, so small addresses get leading zeros: 0x1A ends in 1A
      // after fourteen zeros on a 64-bit build.
      for (int i = 2 * sizeof(void*) - 1; i >= 0; --i, value >>= 4)
        buf[i] = L"0123456789ABCDEF"[value & 0xF];
      buf[2 * sizeof(void*)] = 0;
      out += buf;
      return;
    }
  }
  (void)conversion;
}

std::wstring Format(std::wstring_view pattern, std::initializer_list<FormatArg> args) {
  std::wstring out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    wchar_t c = pattern[i];
    // A percent sign at the very end has no letter after it and is copied as it is.
    if (c != L'%' || i + 1 == pattern.size()) {
      out += c;
      continue;
    }
    wchar_t conv = pattern[i + 1];
    if (conv == L'%') {
      out += L'%';
      // The letter only claims an argument; the argument's own kind decides the output, so %d with
      // a text prints the text.
      ++i;
    } else if ((conv == L's' || conv == L'd' || conv == L'p') && next != args.end()) {
      (next++)->AppendTo(out, conv);
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ui
