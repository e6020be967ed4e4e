/*
 * Gives exceptions their message and code address, and turns Windows error codes into EOSError.
 * RaiseLastOSError hands the thread's code to RaiseOSError, which takes the wording from
 * SysErrorMessage.
 */
#include "ui/exceptions.h"

#include <windows.h>

#include "ui/messages.h"

namespace ui {

namespace {
const void* CallerAddress() {
  void* frames[1] = {};
  // Frame 0 is this function, 1 the constructor, 2 whoever made the exception.
  return RtlCaptureStackBackTrace(2, 1, frames, nullptr) ? frames[0] : nullptr;
}
}  // namespace

Exception::Exception(std::wstring message) : message_(std::move(message)), address_(CallerAddress()) {}

Exception::Exception(std::wstring_view pattern, std::initializer_list<FormatArg> args)
    : message_(Format(pattern, args)), address_(CallerAddress()) {}

EReadError::EReadError(const std::wstring& component, const std::wstring& property, const std::wstring& reason)
    : EFilerError(msg::ReadingProperty, {component, property, reason}), component_(component), property_(property) {}

std::wstring SysErrorMessage(unsigned long code) {
  wchar_t* buf = nullptr;
  // The system allocates the buffer and stores its address in buf, hence the cast. Inserts such as
  // %1 stay as they are, since no arguments are given. On failure n is 0 and the text is empty.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf ? buf : L"", n);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

void RaiseOSError(unsigned long code) {
  // Code 0 is the system's "completed successfully": no text for a failure.
  if (code == 0) throw EOSError(msg::OSCallFailed);
  throw EOSError(msg::OSError, {code, SysErrorMessage(code)});
}

// The code is read before SysErrorMessage makes system calls that could overwrite it.
void RaiseLastOSError() { RaiseOSError(GetLastError()); }

}  // namespace ui
