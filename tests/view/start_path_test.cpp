// The start path read from the command line as Windows writes it: the
// program's name, quoted or not, then what was opened with it.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"

namespace {

// Runs StartPathFromCommandLine over a table of raw command lines and compares each result with
// the path expected from it, an empty string standing for no path. The label goes into the message
// of a failing check, so a mismatch names its row.
struct Line {
  const char* label;
  const wchar_t* commandLine;
  const wchar_t* startPath;
};

// Rows without a path expect an empty string even where the line itself is null. In the trailing
// backslash row the quote still ends the path and the backslash is dropped, giving C:\My Pictures.
const Line kLines[] = {
    {"no line", nullptr, L""},
    {"empty line", L"", L""},
    {"quoted program alone", L"\"C:\\Program Files\\Tavik\\Tavik.exe\"", L""},
    {"quoted program and blanks", L"\"C:\\Program Files\\Tavik\\Tavik.exe\" \t ", L""},
    {"bare program alone", L"C:\\Tavik\\Tavik.exe", L""},
    {"bare program and blanks", L"Tavik.exe  ", L""},
    {"unclosed quote around the program", L"\"C:\\Program Files\\Tavik.exe", L""},
    {"quoted path", L"\"C:\\Program Files\\Tavik\\Tavik.exe\" \"C:\\My Pictures\\a b.jpg\"", L"C:\\My Pictures\\a b.jpg"},
    {"bare path", L"Tavik.exe C:\\a.jpg", L"C:\\a.jpg"},
    {"path after a tab", L"Tavik.exe\tC:\\a.jpg", L"C:\\a.jpg"},
    {"path right after the quoted program", L"\"Tavik.exe\" C:\\a.jpg", L"C:\\a.jpg"},
    {"folder with a trailing backslash", L"Tavik.exe \"C:\\My Pictures\\\"", L"C:\\My Pictures"},
    {"further arguments", L"Tavik.exe a.jpg b.jpg /x", L"a.jpg"},
    {"empty quoted argument", L"Tavik.exe \"\" b.jpg", L""},
};

TEST(StartPath, IsTheFirstArgumentAfterTheProgramOrNothing) {
  for (const Line& line : kLines)
    EXPECT_EQ(StartPathFromCommandLine(line.commandLine), line.startPath) << line.label;
}

}  // namespace
