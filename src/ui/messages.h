// The class library's own fixed texts, in one place.
#pragma once

namespace ui::msg {

// Keeps the library's texts as wide string constants, inline so that all sources including them
// share one definition. Those with %s, %d or %p are printf-style templates: the code that formats
// them must pass arguments of the same number, order and type, so a changed placeholder means
// changing each place that fills it.
inline constexpr const wchar_t* CannotShowModal = L"Cannot make a visible window modal";
inline constexpr const wchar_t* ResNotFound = L"Resource %s not found";
inline constexpr const wchar_t* DescriptionInvalid = L"Invalid window description %s: %s";
inline constexpr const wchar_t* UnknownClass = L"Class %s not found";
// Three strings: the component, its kind, and where it was to go.
inline constexpr const wchar_t* MisplacedComponent = L"Component %s of kind %s cannot be placed in %s";
inline constexpr const wchar_t* ReadingProperty = L"Error reading %s.%s: %s";
inline constexpr const wchar_t* UnknownProperty = L"Property does not exist";
inline constexpr const wchar_t* InvalidPropertyValue = L"Invalid property value";
inline constexpr const wchar_t* UnknownHandler = L"Invalid method name %s";
inline constexpr const wchar_t* UnknownComponent = L"Component %s not found";
// Four strings; the first two make up the dotted field name.
inline constexpr const wchar_t* FieldMismatch = L"Field %s.%s does not match the component %s of kind %s";
inline constexpr const wchar_t* MissingField = L"Component %s not found in the window description of %s";
inline constexpr const wchar_t* OutOfMemory = L"Out of memory";
inline constexpr const wchar_t* StreamRead = L"Stream read error";
inline constexpr const wchar_t* FileOpen = L"Cannot open file \"%s\". %s";
inline constexpr const wchar_t* FileSave = L"Cannot save file \"%s\". %s";
// Takes the file name alone, unlike FileOpen and FileSave, which need a second string for the
// reason.
inline constexpr const wchar_t* FileChanged = L"Cannot save file \"%s\". It has changed since it was read";
inline constexpr const wchar_t* MemoryStreamGrow = L"Out of memory while expanding memory stream";
// The number comes first, then the text on a line of its own: 5 gives "Code: 5." and the
// description below it.
inline constexpr const wchar_t* OSError = L"System Error.  Code: %d.\r\n%s";
inline constexpr const wchar_t* InvalidFloatOp = L"Invalid floating point operation";
inline constexpr const wchar_t* FloatZeroDivide = L"Floating point division by zero";
inline constexpr const wchar_t* FloatOverflow = L"Floating point overflow";
inline constexpr const wchar_t* OSCallFailed = L"A call to an OS function failed";
// Thrown as EPrinter by RunPrintDlg when a job is running as the dialog is confirmed; the chosen
// settings are then dropped before SetPrinter is reached.
inline constexpr const wchar_t* Printing = L"Printing in progress";
inline constexpr const wchar_t* InvalidPrinter = L"Printer selected is not valid";
inline constexpr const wchar_t* NoDefaultPrinter = L"There is no default printer currently selected";
inline constexpr const wchar_t* WindowCreate = L"Error creating window %s";
inline constexpr const wchar_t* LibraryNotLoaded = L"The system library %s could not be loaded";
inline constexpr const wchar_t* FunctionNotLoaded = L"The function %s was not found in the system library %s";
inline constexpr const wchar_t* AppErrorCaption = L"Application Error";
// The last argument must be a pointer, after two strings.
inline constexpr const wchar_t* ExceptionAt = L"Exception %s in module %s at %p.";

}  // namespace ui::msg
