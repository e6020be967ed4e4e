// The program's start-up, shared by the executable and the window tests.
#pragma once

#include <string>

#include "ui/application.h"

// Registers the kinds, sets the title and creates the three windows.
void CreateTavikForms(ui::TApplication& app);
// The whole program: returns the process exit code. A start path (a file
// or a folder, as Windows passes it) is opened once the window shows.
int RunTavik(int showCommand, const std::wstring& startPath = std::wstring());
