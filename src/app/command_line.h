// What Windows hands the program when it opens a file or a folder with it.
#pragma once

#include <string>

// The first argument after the program's own name, quotes removed; empty
// when there is none. Further arguments are ignored.
std::wstring StartPathFromCommandLine(const wchar_t* commandLine);
