// The window tests' and benchmarks' way into the main window's private
// LoadPicture: what a click in the file list runs, without the list.
#pragma once

#include <string>

class TForm1;

struct LoadPictureAccess {
  static void Load(TForm1& form, const std::wstring& path);
};
