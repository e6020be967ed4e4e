#include "ui/error_text.h"

#include <windows.h>

namespace ui {

std::wstring ErrorBoxText(const std::wstring& message) {
  if (message.empty()) return message;
  // Characters outside the code page become "?", which is above ".".
  char last = '?';
  WideCharToMultiByte(1251, 0, &message.back(), 1, &last, 1, nullptr, nullptr);
  if (static_cast<unsigned char>(last) > static_cast<unsigned char>('.')) return message + L".";
  return message;
}

}  // namespace ui
