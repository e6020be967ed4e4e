// The program's start-up, shared by the executable and the window tests.
#pragma once

#include "application.h"

// Registers the kinds, sets the title and creates the three windows.
void CreateTavikForms(ui::TApplication& app);
// The whole program: returns the process exit code.
int RunTavik(int showCommand);
