// The program's start-up, shared by the executable and the window tests.
#pragma once

#include <memory>
#include <string>

#include "ui/application.h"
#include "view/read_ahead.h"

// Registers the kinds, sets the title and creates the three windows.
void CreateTavikForms(ui::TApplication& app);
// Begins reading and decoding the start path's picture on a read-ahead of
// its own, to be handed to the main window; nullptr for a path that is no
// JPEG picture's.
std::unique_ptr<view::TReadAhead> ReadStartPicture(const std::wstring& path);
// The whole program: returns the process exit code. A start path (a file
// or a folder, as Windows passes it) is opened once the window shows, its
// picture read while the window is made.
int RunTavik(int showCommand, const std::wstring& startPath = std::wstring());
