// How the application error dialog words an exception's message.
#pragma once

#include <string>

namespace ui {

// The message with a "." appended when its last character, as a
// Windows-1251 byte, lies above the full stop.
std::wstring ErrorBoxText(const std::wstring& message);

}  // namespace ui
