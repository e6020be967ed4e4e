// The exception family: every failure the program reports is one of these.
// Each class names itself, since the error boxes show the class name.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

#include "ui/format.h"

namespace ui {

class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message);
  Exception(std::wstring_view pattern, std::initializer_list<FormatArg> args);

  const std::wstring& Message() const { return message_; }
  // Where the exception was made: the best code address we have for it.
  const void* Address() const { return address_; }
  virtual const wchar_t* ClassName() const { return L"Exception"; }
  const char* what() const noexcept override { return "ui::Exception"; }

 private:
  std::wstring message_;
  const void* address_ = nullptr;
};

#define TAVIK_EXCEPTION(Name, Base)                    \
  class Name : public Base {                           \
   public:                                             \
    using Base::Base;                                  \
    const wchar_t* ClassName() const override { return L## #Name; } \
  }

TAVIK_EXCEPTION(EAbort, Exception);
TAVIK_EXCEPTION(EInvalidOperation, Exception);
TAVIK_EXCEPTION(EResNotFound, Exception);
TAVIK_EXCEPTION(EOSError, Exception);
TAVIK_EXCEPTION(EInOutError, Exception);
TAVIK_EXCEPTION(EPrinter, Exception);
TAVIK_EXCEPTION(EInvalidGraphic, Exception);
TAVIK_EXCEPTION(EHeapException, Exception);
TAVIK_EXCEPTION(EOutOfMemory, EHeapException);
TAVIK_EXCEPTION(EStreamError, Exception);
TAVIK_EXCEPTION(EFileStreamError, EStreamError);
TAVIK_EXCEPTION(EFOpenError, EFileStreamError);
TAVIK_EXCEPTION(EFilerError, EStreamError);

// A stream that ends early, or a window description that gets a property
// wrong. A description error names its component and property once they
// are known: a value reader knows neither, and the loader adds them.
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
  // "Error reading Component.Property: reason"
  EReadError(const std::wstring& component, const std::wstring& property, const std::wstring& reason);
  const wchar_t* ClassName() const override { return L"EReadError"; }
  // Empty until the error is about a named component's property.
  const std::wstring& Component() const { return component_; }
  const std::wstring& Property() const { return property_; }

 private:
  std::wstring component_, property_;
};

TAVIK_EXCEPTION(EMathError, Exception);
TAVIK_EXCEPTION(EInvalidOp, EMathError);
TAVIK_EXCEPTION(EZeroDivide, EMathError);
TAVIK_EXCEPTION(EOverflow, EMathError);

// EOSError for the calling thread's last error, with the system's text;
// "A call to an OS function failed" when the system gave no code.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseOSError(unsigned long code);
// The system's text for an error code, trailing blanks, dots and line breaks removed.
std::wstring SysErrorMessage(unsigned long code);

}  // namespace ui
